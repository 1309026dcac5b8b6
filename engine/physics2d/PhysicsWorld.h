#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Systems.h"
#include "engine/physics2d/Physics2D.h"

namespace engine {

class Collider2D;
class Rigidbody2D;

// The engine's 2D physics: the registry of colliders and bodies, the physics step (moves, broadphase, contacts)
// and the queries behind Physics2D. One instance takes part in the frame loop.
class PhysicsWorld : public EngineSystem {
public:
    static PhysicsWorld& Instance();

    void Reset() override;
    void PhysicsStep(float dt) override;

    void Register(Collider2D& c);
    void Unregister(Collider2D& c);
    bool IsRegistered(const Collider2D& c) const;
    void Register(Rigidbody2D& b);
    void Unregister(Rigidbody2D& b);

    Ref<Collider2D> OverlapPoint(const Vector2& p, int mask);
    std::vector<Ref<Collider2D>> OverlapCircleAll(const Vector2& p, float r, int mask);
    RaycastHit2D Raycast(const Vector2& origin, const Vector2& dir, float distance, int mask);
    void SyncTransforms();
    Physics2D::StepStats stats() const { return stats_; }

private:
    PhysicsWorld();
    struct Impl;
    Impl* impl_;
    Physics2D::StepStats stats_{};
};

}  // namespace engine
