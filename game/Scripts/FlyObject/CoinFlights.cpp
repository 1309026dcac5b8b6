/*
 * Turns a world position into a temporary marker under the coin counter's root canvas and passes
 * it to the FlyobjectManager as the start of the flight. The managers, camera and canvas are
 * looked up and checked before the marker is created, so an early return leaves no object behind.
 */
#include "game/Scripts/FlyObject/CoinFlights.h"

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/Scripts/FlyObject/FlyobjectManager.h"
#include "game/Scripts/UI/GameSceneUiController.h"
#include "game/Scripts/UI/UiManager.h"

using engine::Ref;

void CoinFlights::FromWorld(const engine::Vector3& worldPosition, int icons) {
    const Ref<UiManager> ui = UiManager::GetInstance();
    const Ref<GameSceneUiController> controller = ui ? ui->GetGameSceneUiController() : nullptr;
    if (!controller || !controller->coinTransform) return;
    const Ref<engine::Camera> camera = engine::Camera::main();
    const Ref<engine::Canvas> canvas = controller->coinTransform->canvas();
    if (!camera || !canvas) return;
    const Ref<FlyobjectManager> manager = FlyobjectManager::GetInstance();
    if (!manager) {
        engine::Log::Error("coin flight: there is no FlyobjectManager, so the paid coins do not fly");
        return;
    }
    // The building's place on the screen, as an element of the counter's canvas for the flight to start from;
    // it goes when the flight ends.
    const engine::Vector3 screen = camera->WorldToScreenPoint(worldPosition);
    engine::Transform& root = canvas->rootCanvas()->transform();
    engine::GameObject& marker = engine::CreateGameObject("CoinFlightStart", &root);
    engine::RectTransform& start = marker.AddComponent<engine::RectTransform>();
    start.sizeDelta = {0, 0};
    const Ref<engine::Canvas> rootCanvas = canvas->rootCanvas();
    const bool cameraCanvas =
        rootCanvas->renderMode == engine::CanvasRenderMode::ScreenSpaceCamera && rootCanvas->worldCamera;
    // A canvas on a camera lies in world space, so the screen point is converted back through that
    // canvas's own camera, which need not be the main one. Otherwise canvas positions are screen
    // pixels and the point is used as it is.
    const engine::Vector3 at = cameraCanvas ? rootCanvas->worldCamera->ScreenToWorldPoint({screen.x, screen.y, 0})
                                            : engine::Vector3{screen.x, screen.y, 0};
    marker.transform().SetPosition({at.x, at.y, 0});
    const Ref<engine::GameObject> markerRef(&marker);
    manager->CreateFlyObjects(
        icons, Ref<engine::RectTransform>(start), controller->coinTransform, FlyObjectType::Coins,
        [] {
            // The UiManager is looked up again at each call, since the icons land later and the
            // one found above may be gone.
            if (const Ref<UiManager> now = UiManager::GetInstance()) now->UpdateTopHudCoins(true);
        },
        [markerRef] {
            // The marker may already have been destroyed together with its canvas.
            if (markerRef) engine::Destroy(*markerRef);
        });
}
