#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
}

// Keeps the portrait layout whole in a window of any shape. The scene is laid out for one screen shape (the
// reference resolution); each frame the camera's view and every root canvas are scaled for the largest screen of
// that shape that fits inside the real one. A wider screen shows board and interface at its height's scale, with
// room at the sides; a narrower one at its width's scale, with room above and below. At the reference shape
// nothing changes.
class ScreenFit : public engine::Component {
public:
    // settings (content)
    engine::Vector2 referenceResolution{1080, 1920};

    // The orthographic size for a screen of that many pixels, when `referenceSize` frames the scene at the
    // reference shape; `current` when the screen reports no size.
    static float CameraSizeFor(engine::Vector2 screen, engine::Vector2 reference, float referenceSize, float current);
    // The canvases' width-or-height match for that screen: the width (0) when it is narrower than the reference
    // shape, else the height (1); `current` when the screen reports no size.
    static float MatchFor(engine::Vector2 screen, engine::Vector2 reference, float current);

    void Start() override;
    void LateUpdate() override;
    void Reflect(engine::Reflector& r) override;

private:
    void Fit();

    float referenceSize = 0;              // the camera's size as the scene sets it, taken on the first frame
    engine::Ref<engine::Camera> camera_;  // see Fit
};
