#pragma once
#include "engine/core/Application.h"
#include "engine/core/Scene.h"

namespace engine {

// Steps the real frame loop with an exact dt (1/64 by default, exact in binary) on a fresh, empty world.
class FrameDriver {
public:
    explicit FrameDriver(float dt = 1.f / 64.f) : dt_(dt) {
        Application::ResetAll();
        SceneManager::CreateEmptyScene();
    }
    ~FrameDriver() { Application::ResetAll(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) Application::Step(dt_);
    }
    void StepSeconds(float seconds) {
        const int frames = static_cast<int>(seconds / dt_ + 0.5f);
        Step(frames);
    }
    float dt() const { return dt_; }

private:
    float dt_;
};

}  // namespace engine
