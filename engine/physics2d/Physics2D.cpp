/*
 * A stateless front that hands world queries to the single PhysicsWorld instance.
 */
#include "engine/physics2d/Physics2D.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/PhysicsWorld.h"

namespace engine {

Transform* RaycastHit2D::transform() const { return collider ? &collider->transform() : nullptr; }

Ref<Collider2D> Physics2D::OverlapPoint(const Vector2& point, int layerMask) {
    return PhysicsWorld::Instance().OverlapPoint(point, layerMask);
}

std::vector<Ref<Collider2D>> Physics2D::OverlapCircleAll(const Vector2& point, float radius, int layerMask) {
    return PhysicsWorld::Instance().OverlapCircleAll(point, radius, layerMask);
}

Ref<Collider2D> Physics2D::OverlapCircle(const Vector2& point, float radius, int layerMask) {
    // The list comes sorted by instance id, so its front is the lowest id. The full list is built
    // even for one result.
    auto all = OverlapCircleAll(point, radius, layerMask);
    return all.empty() ? Ref<Collider2D>() : all.front();
}

Vector2 Physics2D::ClosestPoint(const Collider2D& collider, const Vector2& point) {
    return collider.ClosestPoint(point);
}

// A negative or NaN distance is taken as zero, which probes only the origin.
RaycastHit2D Physics2D::Raycast(const Vector2& origin, const Vector2& direction, float distance, int layerMask) {
    return PhysicsWorld::Instance().Raycast(origin, direction, distance, layerMask);
}

void Physics2D::SyncTransforms() { PhysicsWorld::Instance().SyncTransforms(); }

// Each step clears these counters first, but a query or SyncTransforms between steps can still set
// staticGridRebuilt.
Physics2D::StepStats Physics2D::LastStepStats() { return PhysicsWorld::Instance().stats(); }

}  // namespace engine
