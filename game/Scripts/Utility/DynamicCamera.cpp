/*
 * Sets the orthographic size in proportion to the screen's height over width, which keeps the
 * visible width constant across screen shapes.
 */
#include "game/Scripts/Utility/DynamicCamera.h"

#include "engine/base/Log.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"

ENGINE_REGISTER_COMPONENT(DynamicCamera);

float DynamicCamera::SizeForScreen(float width, float height, float current) {
    // A screen that reports no size (a window being set up or minimised) would give an infinite or zero size.
    if (!(width > 0) || !(height > 0)) return current;
    // A 1080 by 2160 screen has ratio 2 against the base 1.778, so the size becomes 5 * 1.125 =
    // 5.625; at 1080 by 1920 it is 5.
    return height / width / (baseResolutionHeight / baseResolutionWidth) * baseOrthographicSize;
}

void DynamicCamera::Start() {
    engine::Camera& camera = *GetComponent<engine::Camera>();
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    if (!(width > 0) || !(height > 0)) {
        engine::Log::Warning("DynamicCamera: the screen reports no size; the camera keeps its size");
        return;
    }
    screenRatio = height / width;
    AdjustCameraSize(camera);
}

void DynamicCamera::AdjustCameraSize(engine::Camera& camera) {
    // Only the ratio matters to the formula, so a width of 1 with the ratio as height gives the
    // same size as the real pixels.
    camera.orthographicSize = SizeForScreen(1, screenRatio, camera.orthographicSize);
}
