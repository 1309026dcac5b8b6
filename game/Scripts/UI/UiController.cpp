#include "game/Scripts/UI/UiController.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/UI/UiManager.h"

ENGINE_REGISTER_COMPONENT(UiController);

void UiController::Start() {
    const engine::Ref<UiManager> manager = UiManager::GetInstance();
    if (!manager) return;
    manager->AttachUIController(engine::Ref<UiController>(this));
    OnStart();
    // A controller that comes with a reloaded scene shows the balance at once, not the scene's placeholder; the
    // game manager's own refresh happens only once per run.
    if (GameManager::instance) manager->UpdateTopHudCoins(true);
}

void UiController::Reflect(engine::Reflector& r) {
    r.Field("uiCam", uiCam);
    r.Field("coinTransform", coinTransform);
}
