#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Systems.h"
#include "engine/physics2d/Physics2D.h"

namespace engine {

class Collider2D;
class Rigidbody2D;

// The engine's 2D physics: the registry of colliders and bodies, the physics step and the queries behind
// Physics2D. One instance takes part in the frame loop.
//
// A step: pending body moves are applied to the transforms and the moving colliders' shapes remade; a static
// collider (no moving body) is re-read only when the change journal (Stamp.h) shows that it, its transform or one
// of the transform's parents was written, so a board that does not change costs nothing; one that left its padded
// box is tested one by one until enough have done so that the static grid is rebuilt. Each moving collider is
// tested against the static colliders binned in the grid cells its box covers, the moving ones against each
// other through buckets of their box centres; the contacts that go on keep their place in the sorted list of
// the last step (only those that begin are sorted, then merged in), and the calls go out in collider id order:
// every enter, then every stay, then every exit.
//
// A collider that leaves (disabled, deactivated, destroyed) ends its contacts at once: the objects on both
// sides that are still active get OnTriggerExit2D inside that OnDisable, and calls of the running step that
// involve it are dropped.
class PhysicsWorld : public EngineSystem {
public:
    static PhysicsWorld& Instance();
    ~PhysicsWorld() override;

    void Reset() override;
    void PhysicsStep(float dt) override;

    void Register(Collider2D& c);
    void Unregister(Collider2D& c);
    bool IsRegistered(const Collider2D& c) const;
    bool IsRegistered(const Rigidbody2D& b) const;
    // A number that changes whenever a collider or a body stops being registered (disabled, deactivated,
    // destroyed) or the world is reset: while it stays, every one registered when it was read is registered
    // still, so alive.
    static std::uint64_t Departures() { return departures_; }
    void Register(Rigidbody2D& b);
    void Unregister(Rigidbody2D& b);

    Ref<Collider2D> OverlapPoint(const Vector2& p, int mask);
    std::vector<Ref<Collider2D>> OverlapCircleAll(const Vector2& p, float r, int mask);
    RaycastHit2D Raycast(const Vector2& origin, const Vector2& dir, float distance, int mask);
    void SyncTransforms();
    Physics2D::StepStats stats() const;

private:
    PhysicsWorld();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    static inline std::uint64_t departures_ = 0;
};

}  // namespace engine
