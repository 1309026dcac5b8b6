#include "engine/core/Application.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Time.h"
#include "engine/core/Scene.h"
#include "engine/core/Systems.h"
#include "engine/core/detail/Bookkeeping.h"
#include "engine/routines/Invoker.h"
#include "engine/routines/Routine.h"
#include "engine/routines/Task.h"

namespace engine {
namespace {
// Replaced, never changed in place, when a system comes or goes: a phase under way keeps walking the list it
// began with.
using SystemList = std::shared_ptr<const std::vector<EngineSystem*>>;
[[gnu::noinline]] SystemList NoSystems() { return std::make_shared<const std::vector<EngineSystem*>>(); }
// Built on first use, so a system that is itself a static object can register before this file's
// own statics are initialised.
inline SystemList& systems() {
    static SystemList v = NoSystems();
    return v;
}
double accumulator = 0;

// The systems as they stand when a phase starts (one may come or go during it).
class SystemsSnapshot {
public:
    SystemsSnapshot() : list_(systems()) {}
    auto begin() const { return list_->begin(); }
    auto end() const { return list_->end(); }

private:
    SystemList list_;
};

// Per phase, the systems that take part in it: all but those found idle there. Made again from the systems
// when one comes or goes or is found idle in a phase.
struct PhaseLists {
    SystemList lists[5];
    bool stale = true;
};
PhaseLists& phaseLists() {
    static PhaseLists p;
    return p;
}
int PhaseIndex(EngineSystem::Phase phase) {
    switch (phase) {
        case EngineSystem::kBeginFrame: return 0;
        case EngineSystem::kPhysicsStep: return 1;
        case EngineSystem::kAfterUpdate: return 2;
        case EngineSystem::kRender: return 3;
        default: return 4;
    }
}
[[gnu::noinline]] void MakePhaseLists() {
    PhaseLists& p = phaseLists();
    const SystemList all = systems();
    for (const EngineSystem::Phase phase :
         {EngineSystem::kBeginFrame, EngineSystem::kPhysicsStep, EngineSystem::kAfterUpdate, EngineSystem::kRender,
          EngineSystem::kEndFrame}) {
        std::vector<EngineSystem*> v;
        for (EngineSystem* s : *all)
            if (!(s->idlePhases() & phase)) v.push_back(s);
        p.lists[PhaseIndex(phase)] = std::make_shared<const std::vector<EngineSystem*>>(std::move(v));
    }
    p.stale = false;
}

// The systems of a phase as they stand when it starts.
class PhaseSnapshot {
public:
    explicit PhaseSnapshot(EngineSystem::Phase phase) {
        if (phaseLists().stale) MakePhaseLists();
        list_ = phaseLists().lists[PhaseIndex(phase)];
    }
    auto begin() const { return list_->begin(); }
    auto end() const { return list_->end(); }

private:
    SystemList list_;
};
}  // namespace

EngineSystem::EngineSystem(int order) : order_(order) {
    auto v = *systems();
    v.insert(std::upper_bound(v.begin(), v.end(), this,
                              [](const EngineSystem* a, const EngineSystem* b) { return a->order() < b->order(); }),
             this);
    systems() = std::make_shared<const std::vector<EngineSystem*>>(std::move(v));
    phaseLists().stale = true;
}
EngineSystem::~EngineSystem() {
    auto v = *systems();
    std::erase(v, this);
    systems() = std::make_shared<const std::vector<EngineSystem*>>(std::move(v));
    phaseLists().stale = true;
}

void EngineSystem::Idle(Phase phase) {
    if (idle_ & phase) return;
    idle_ |= phase;
    phaseLists().stale = true;
}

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
    for (EngineSystem* s : PhaseSnapshot(EngineSystem::kBeginFrame)) s->BeginFrame();
    // 3. scene activation
    SceneManager::ProcessPendingActivation();
    // 4. Start
    Bookkeeping::RunStarts();
    // 5. fixed steps
    accumulator += Time::delta_;
    const double fixed = Time::fixedDelta_;
    while (accumulator + 1e-9 >= fixed) {
        accumulator -= fixed;
        Time::inFixed_ = true;
        Bookkeeping::RunFixedUpdates();
        for (EngineSystem* s : PhaseSnapshot(EngineSystem::kPhysicsStep)) s->PhysicsStep(Time::fixedDelta_);
        Time::inFixed_ = false;
    }
    // 6. Update, routines, delayed calls, tweens
    Bookkeeping::RunUpdates();
    Routines::ResumeUpdatePhase();
    Invoker::RunDue();
    for (EngineSystem* s : PhaseSnapshot(EngineSystem::kAfterUpdate)) s->AfterUpdate();
    // 7. LateUpdate, render, end of frame, task continuations
    Bookkeeping::RunLateUpdates();
    for (EngineSystem* s : PhaseSnapshot(EngineSystem::kRender)) s->Render();
    Routines::ResumeEndOfFrame();
    Task::RunContinuations();
    // 8. destruction
    Bookkeeping::RunDeferredDestruction();
    for (EngineSystem* s : PhaseSnapshot(EngineSystem::kEndFrame)) s->EndFrame();
}

void Application::ResetAll() {
    Routines::Reset();
    Invoker::Reset();
    Task::Reset();
    SceneManager::Reset();
    Bookkeeping::Reset();
    for (EngineSystem* s : SystemsSnapshot()) s->Reset();
    Time::Reset();
    ResetFaultCount();
    accumulator = 0;
    quitRequested_ = false;
    targetFrameRate_ = -1;
}

}  // namespace engine
