#pragma once

namespace engine {

// A module of the engine that takes part in the frame loop (tweens, physics, input, rendering, audio...).
// Modules register one static instance; the Application calls them at the fixed points of the frame.
class EngineSystem {
public:
    explicit EngineSystem(int order);  // registers itself; lower order runs first within a phase
    virtual ~EngineSystem();
    virtual void Reset() {}                    // forget all state (a new run, a test)
    virtual void BeginFrame() {}               // step 2: input snapshots
    virtual void PhysicsStep(float /*dt*/) {}  // step 5, after every FixedUpdate of that step
    virtual void AfterUpdate() {}              // step 6, after routines and delayed calls: tweens
    virtual void Render() {}                   // step 7, after LateUpdate
    virtual void EndFrame() {}                 // step 8, after deferred destruction
    int order() const { return order_; }

private:
    int order_;
};

}  // namespace engine
