/*
 * Turns pointer drags into camera movement. Each frame Update picks mouse or touch, and the
 * handler passes the distance moved since the last recorded position to PanCamera, which applies
 * it and clamps the result. The last position and the panning flag are shared by both input paths.
 * Building placement events switch the whole update off and on.
 */
#include "game/Scripts/Utility/CameraPan.h"

#include "engine/core/Application.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"

ENGINE_REGISTER_COMPONENT(CameraPan);

namespace {
// Phones have no mouse; everything else plays with one (as the pointer functions of Statics see it).
bool MousePresent() {
    const engine::PlatformKind kind = engine::Platform::kind();
    return kind != engine::PlatformKind::Android && kind != engine::PlatformKind::IOS;
}
}  // namespace

void CameraPan::Start() { engine::Application::SetTargetFrameRate(60); }

// Both handlers are added here and removed in OnDisable as a pair, so the events reach this camera
// only while it is enabled.
void CameraPan::OnEnable() {
    Building::OnBuildingPlacementStart.Add(this, &CameraPan::OnBuildingPlacementStart);
    Building::OnBuildingPlacementComplete.Add(this, &CameraPan::OnBuildingPlacementComplete);
}

void CameraPan::OnDisable() {
    Building::OnBuildingPlacementStart.Remove(this, &CameraPan::OnBuildingPlacementStart);
    Building::OnBuildingPlacementComplete.Remove(this, &CameraPan::OnBuildingPlacementComplete);
}

void CameraPan::OnBuildingPlacementStart() { isBuildingPlacementRunning = true; }
void CameraPan::OnBuildingPlacementComplete() { isBuildingPlacementRunning = false; }

void CameraPan::Update() {
    if (isBuildingPlacementRunning) return;
    if (MousePresent()) {
        HandleMouse();
    } else if (engine::Touchscreen::available()) {
        HandleTouch();
    }
}

void CameraPan::HandleMouse() {
    if (engine::Mouse::leftButtonPressed()) {
        isPanning = true;
        // Recording the press position makes the drag start from a zero delta instead of jumping
        // from where the previous drag ended.
        lastPanPosition = engine::Mouse::position();
    } else if (engine::Mouse::leftButtonReleased()) {
        isPanning = false;
    }
    if (isPanning && engine::Mouse::leftButtonHeld()) {
        const engine::Vector2 p = engine::Mouse::position();
        PanCamera(p - lastPanPosition);
        // Moving the reference point along each frame makes the next delta cover only the new
        // movement.
        lastPanPosition = p;
    }
}

void CameraPan::HandleTouch() {
    if (!engine::Touchscreen::hasTouch()) return;
    const engine::Touch touch = engine::Touchscreen::primaryTouch();
    if (!engine::Touchscreen::primaryTouchPressed()) return;
    switch (touch.phase) {
        case engine::TouchPhase::Began:
            isPanning = true;
            lastPanPosition = touch.position;
            break;
        case engine::TouchPhase::Moved:
            // A move counts only after a Began seen here, since lastPanPosition has no valid start
            // before that.
            if (!isPanning) break;
            PanCamera(touch.position - lastPanPosition);
            lastPanPosition = touch.position;
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Canceled: isPanning = false; break;
        default: break;
    }
}

void CameraPan::PanCamera(const engine::Vector2& delta) {
    const engine::Vector3 p = transform().position();
    // The delta is subtracted so that the board follows the pointer: at panSpeed 0.01, a drag of
    // 100 pixels to the right moves the camera 1 unit to the left. With both bounds left at zero,
    // x and y end up at 0 whatever the drag.
    float x = p.x - delta.x * panSpeed;
    float y = p.y - delta.y * panSpeed;
    // A minimum above its maximum wins.
    if (x < minPosition.x)
        x = minPosition.x;
    else if (x > maxPosition.x)
        x = maxPosition.x;
    if (y < minPosition.y)
        y = minPosition.y;
    else if (y > maxPosition.y)
        y = maxPosition.y;
    // The depth is kept; only x and y are panned.
    transform().SetPosition({x, y, p.z});
}

void CameraPan::Reflect(engine::Reflector& r) {
    r.Field("panSpeed", panSpeed);
    r.Field("minPosition", minPosition);
    r.Field("maxPosition", maxPosition);
}
