/*
 * Recomputes the camera size and the canvas match every frame from the current screen size, so a
 * resized window or a newly added canvas is picked up without any event.
 */
#include "game/Scripts/Utility/ScreenFit.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/ui/Canvas.h"

ENGINE_REGISTER_COMPONENT(ScreenFit);

namespace {
bool Usable(engine::Vector2 v) { return v.x > 0 && v.y > 0; }
}  // namespace

float ScreenFit::CameraSizeFor(engine::Vector2 screen, engine::Vector2 reference, float referenceSize, float current) {
    if (!Usable(screen) || !Usable(reference)) return current;
    // With a 1080 by 1920 reference, a 1080 by 2400 screen gives 2.222 / 1.778 = 1.25, so a size
    // of 5 becomes 6.25. A wider screen gives less than 1 and keeps the reference size.
    const float tallness = (screen.y / screen.x) / (reference.y / reference.x);
    return tallness > 1 ? referenceSize * tallness : referenceSize;
}

float ScreenFit::MatchFor(engine::Vector2 screen, engine::Vector2 reference, float current) {
    if (!Usable(screen) || !Usable(reference)) return current;
    // A 1080 by 2400 screen has 0.45 against 0.5625 and matches the width.
    return screen.x / screen.y < reference.x / reference.y ? 0.f : 1.f;
}

void ScreenFit::Start() {
    // Must be read before the first Fit, which overwrites the camera's size; working from this
    // saved value keeps the scaling from building up frame after frame.
    if (auto camera = GetComponent<engine::Camera>()) referenceSize = camera->orthographicSize;
    Fit();
}

void ScreenFit::LateUpdate() { Fit(); }

void ScreenFit::Fit() {
    const engine::Vector2 screen{static_cast<float>(engine::Screen::width()),
                                 static_cast<float>(engine::Screen::height())};
    // The object's first live camera, remembered: while it lives it stays the first (components are only ever
    // added after those already there).
    if (!camera_) camera_ = GetComponent<engine::Camera>();
    if (engine::Camera* camera = camera_.Get())
        camera->orthographicSize = CameraSizeFor(screen, referenceResolution, referenceSize, camera->orthographicSize);
    for (engine::Canvas* canvas : engine::Canvas::All()) {
        if (canvas && canvas->isRootCanvas())
            canvas->matchWidthOrHeight = MatchFor(screen, referenceResolution, canvas->matchWidthOrHeight);
    }
}

void ScreenFit::Reflect(engine::Reflector& r) { r.Field("referenceResolution", referenceResolution); }
