#include "engine/core/Application.h"

#include <algorithm>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Scene.h"
#include "engine/core/Systems.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/routines/Invoker.h"
#include "engine/routines/Routine.h"
#include "engine/routines/Task.h"

namespace engine {
namespace {
std::vector<EngineSystem*>& systems() {
    static std::vector<EngineSystem*> v;
    return v;
}
double accumulator = 0;

// The systems as they stand when a phase starts (one may come or go during it), copied onto the stack.
class SystemsSnapshot {
public:
    SystemsSnapshot() {
        const auto& v = systems();
        if (v.size() <= kInline) {
            std::copy(v.begin(), v.end(), inline_);
            data_ = inline_;
        } else {
            more_ = v;
            data_ = more_.data();
        }
        size_ = v.size();
    }
    EngineSystem* const* begin() const { return data_; }
    EngineSystem* const* end() const { return data_ + size_; }

private:
    static constexpr std::size_t kInline = 32;
    EngineSystem* inline_[kInline];
    std::vector<EngineSystem*> more_;
    EngineSystem* const* data_ = nullptr;
    std::size_t size_ = 0;
};
}  // namespace

EngineSystem::EngineSystem(int order) : order_(order) {
    auto& v = systems();
    v.insert(std::upper_bound(v.begin(), v.end(), this,
                              [](const EngineSystem* a, const EngineSystem* b) { return a->order() < b->order(); }),
             this);
}
EngineSystem::~EngineSystem() { std::erase(systems(), this); }

void Time::Reset() {
    time_ = unscaledTime_ = realtime_ = 0;
    delta_ = unscaledDelta_ = 0;
    fixedDelta_ = 0.02f;
    timeScale_ = 1;
    frameCount_ = 0;
    inFixed_ = false;
}
float Time::deltaTime() { return inFixed_ ? fixedDelta_ : delta_; }
float Time::unscaledDeltaTime() { return inFixed_ ? fixedDelta_ : unscaledDelta_; }
float Time::time() { return static_cast<float>(time_); }
float Time::unscaledTime() { return static_cast<float>(unscaledTime_); }
float Time::realtimeSinceStartup() { return static_cast<float>(realtime_); }

void Application::Step(float dt) {
    // 1. time
    const float capped = std::clamp(dt, 0.f, Time::kMaxDeltaTime);
    Time::realtime_ += dt < 0 ? 0 : dt;
    Time::unscaledDelta_ = capped;
    Time::unscaledTime_ += capped;
    Time::delta_ = capped * Time::timeScale_;
    Time::time_ += Time::delta_;
    ++Time::frameCount_;
    // 2. input
    for (EngineSystem* s : SystemsSnapshot()) s->BeginFrame();
    // 3. scene activation
    SceneManager::ProcessPendingActivation();
    // 4. Start
    World::RunStarts();
    // 5. fixed steps
    accumulator += Time::delta_;
    const double fixed = Time::fixedDelta_;
    while (accumulator + 1e-9 >= fixed) {
        accumulator -= fixed;
        Time::inFixed_ = true;
        World::RunFixedUpdates();
        for (EngineSystem* s : SystemsSnapshot()) s->PhysicsStep(Time::fixedDelta_);
        Time::inFixed_ = false;
    }
    // 6. Update, routines, delayed calls, tweens
    World::RunUpdates();
    Routines::ResumeUpdatePhase();
    Invoker::RunDue();
    for (EngineSystem* s : SystemsSnapshot()) s->AfterUpdate();
    // 7. LateUpdate, render, end of frame, task continuations
    World::RunLateUpdates();
    for (EngineSystem* s : SystemsSnapshot()) s->Render();
    Routines::ResumeEndOfFrame();
    Task::RunContinuations();
    // 8. destruction
    World::RunDeferredDestruction();
    for (EngineSystem* s : SystemsSnapshot()) s->EndFrame();
}

void Application::ResetAll() {
    Routines::Reset();
    Invoker::Reset();
    Task::Reset();
    SceneManager::Reset();
    World::Reset();
    for (EngineSystem* s : SystemsSnapshot()) s->Reset();
    Time::Reset();
    ResetFaultCount();
    accumulator = 0;
    quitRequested_ = false;
    targetFrameRate_ = -1;
}

}  // namespace engine
