#include "engine/physics2d/PhysicsWorld.h"

#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Rigidbody2D.h"

namespace engine {

struct PhysicsWorld::Impl {};

PhysicsWorld::PhysicsWorld() : EngineSystem(200), impl_(new Impl) {}

PhysicsWorld& PhysicsWorld::Instance() {
    static PhysicsWorld world;
    return world;
}

void PhysicsWorld::Reset() {}
void PhysicsWorld::PhysicsStep(float) {}
void PhysicsWorld::Register(Collider2D&) {}
void PhysicsWorld::Unregister(Collider2D&) {}
bool PhysicsWorld::IsRegistered(const Collider2D&) const { return false; }
void PhysicsWorld::Register(Rigidbody2D&) {}
void PhysicsWorld::Unregister(Rigidbody2D&) {}
Ref<Collider2D> PhysicsWorld::OverlapPoint(const Vector2&, int) { return {}; }
std::vector<Ref<Collider2D>> PhysicsWorld::OverlapCircleAll(const Vector2&, float, int) { return {}; }
RaycastHit2D PhysicsWorld::Raycast(const Vector2&, const Vector2&, float, int) { return {}; }
void PhysicsWorld::SyncTransforms() {}

}  // namespace engine
