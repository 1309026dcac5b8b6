#pragma once
#include "engine/core/Component.h"

namespace engine {
class Camera;
}

// Fits the camera's orthographic size to the screen's aspect, once, on its first frame.
class DynamicCamera : public engine::Component {
public:
    float ScreenRatio() const { return screenRatio; }
    // The size for a screen of that many pixels; `current` when the screen reports no size.
    static float SizeForScreen(float width, float height, float current);

    void Start() override;

private:
    void AdjustCameraSize(engine::Camera& camera);

    static constexpr float baseResolutionWidth = 1080;
    static constexpr float baseResolutionHeight = 1920;
    static constexpr float baseOrthographicSize = 5;
    float screenRatio = 0;
};
