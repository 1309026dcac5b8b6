#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/Scripts/UI/IOverlayUI.h"
#include "game/Scripts/Utility/FlyObjectType.h"

namespace engine {
class Sprite;
}
class UiController;
class GameSceneUiController;

// The interface's persistent bookkeeping: the stack of open overlays, the flying coin icon and the UI controller
// of the scene loaded now. Survives scene loads; a later duplicate destroys its own object.
class UiManager : public engine::Component {
public:
    static engine::Ref<UiManager> GetInstance() { return instance; }

    // Reward Icons
    std::shared_ptr<engine::Sprite> coinIcon;

    void OnOverlayUiEnabled(engine::Ref<IOverlayUI> item);
    // Pops the top entry when it is `item`; anything else (an empty stack included) leaves the stack as it is.
    void OnOverlayUiDisabled(engine::Ref<IOverlayUI> item);
    bool IsOverlayUiActive() const { return !overlayUI.empty(); }
    // Bottom first, the latest opened last.
    const std::vector<engine::Ref<IOverlayUI>>& OverlayStack() const { return overlayUI; }

    void AttachUIController(engine::Ref<UiController> controller);
    engine::Ref<UiController> GetUiController() const { return uiController; }
    // The attached controller when it is a live game-scene controller, else none.
    engine::Ref<GameSceneUiController> GetGameSceneUiController() const;
    void UpdateTopHudCoins(bool isIncreased);
    std::shared_ptr<engine::Sprite> GetFlyObjectIcon(FlyObjectType rewardType) const;

    void Awake() override;
    void Reflect(engine::Reflector& r) override;

private:
    static inline engine::Ref<UiManager> instance;

    std::vector<engine::Ref<IOverlayUI>> overlayUI;
    engine::Ref<UiController> uiController;
};
