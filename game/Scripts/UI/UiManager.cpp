/*
 * Holds what the interface shares between scenes. Overlays report themselves as they open and
 * close, which keeps a stack that others can query. Each scene's controller attaches itself, and
 * coin updates are passed on to it when it is a game-scene one.
 */
#include "game/Scripts/UI/UiManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/render/Sprite.h"
#include "game/Scripts/UI/GameSceneUiController.h"
#include "game/Scripts/UI/UiController.h"

ENGINE_REGISTER_COMPONENT(UiManager);

void UiManager::Awake() {
    // The first manager to wake stays; a second returns before it can replace the shared instance.
    if (instance && !instance.IsSameAs(engine::Ref<UiManager>(this))) {
        engine::Destroy(gameObject());
        return;
    }
    instance = engine::Ref<UiManager>(this);
    engine::DontDestroyOnLoad(gameObject());
}

void UiManager::OnOverlayUiEnabled(engine::Ref<IOverlayUI> item) { overlayUI.push_back(std::move(item)); }

void UiManager::OnOverlayUiDisabled(engine::Ref<IOverlayUI> item) {
    if (overlayUI.empty()) return;
    if (overlayUI.back() == item) overlayUI.pop_back();
}

void UiManager::AttachUIController(engine::Ref<UiController> controller) { uiController = std::move(controller); }

engine::Ref<GameSceneUiController> UiManager::GetGameSceneUiController() const {
    return uiController.As<GameSceneUiController>();
}

void UiManager::UpdateTopHudCoins(bool isIncreased) {
    const engine::Ref<GameSceneUiController> controller = GetGameSceneUiController();
    // Without a game-scene controller the update is dropped, not queued; UiController::Start asks
    // for one itself, right after attaching.
    if (!controller) return;
    controller->UpdateTopHudCoins(isIncreased);
}

std::shared_ptr<engine::Sprite> UiManager::GetFlyObjectIcon(FlyObjectType rewardType) const {
    if (rewardType == FlyObjectType::Coins) return coinIcon;
    return nullptr;
}

void UiManager::Reflect(engine::Reflector& r) { r.Field("coinIcon", coinIcon); }
