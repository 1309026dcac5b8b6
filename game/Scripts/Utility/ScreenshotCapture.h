#pragma once
#include "engine/core/Component.h"

// Has no effect in this game.
class ScreenshotCapture : public engine::Component {
public:
    void Update() override {}

private:
    [[maybe_unused]] int count = 0;
};
