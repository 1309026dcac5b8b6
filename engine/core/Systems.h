#pragma once

namespace engine {

// A module of the engine that takes part in the frame loop (tweens, physics, input, rendering, audio...).
// Modules register one static instance; the Application calls them at the fixed points of the frame.
class EngineSystem {
public:
    explicit EngineSystem(int order);  // registers itself; lower order runs first within a phase
    virtual ~EngineSystem();
    virtual void Reset() {}  // forget all state (a new run, a test)
    // The phases of a frame. The frame loop leaves a system out of a phase it does not override: the versions
    // here only note, at their first call, that the system has nothing to do there.
    virtual void BeginFrame() { Idle(kBeginFrame); }                // step 2: input snapshots
    virtual void PhysicsStep(float /*dt*/) { Idle(kPhysicsStep); }  // step 5, after every FixedUpdate of that step
    virtual void AfterUpdate() { Idle(kAfterUpdate); }              // step 6, after routines and delayed calls: tweens
    virtual void Render() { Idle(kRender); }                        // step 7, after LateUpdate
    virtual void EndFrame() { Idle(kEndFrame); }                    // step 8, after deferred destruction
    int order() const { return order_; }

    enum Phase : unsigned { kBeginFrame = 1, kPhysicsStep = 2, kAfterUpdate = 4, kRender = 8, kEndFrame = 16 };
    // The phases this system was found to have nothing to do in.
    unsigned idlePhases() const { return idle_; }

private:
    void Idle(Phase phase);
    int order_;
    unsigned idle_ = 0;
};

}  // namespace engine
