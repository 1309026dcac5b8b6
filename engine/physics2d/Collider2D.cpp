/*
 * Answers shape queries by rebuilding the shape from the transform on each call, and ties the
 * collider's enabling, disabling and destruction to its registration with the physics world.
 */
#include "engine/physics2d/Collider2D.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/physics2d/PhysicsWorld.h"
#include "engine/physics2d/Rigidbody2D.h"

namespace engine {

int Collider2D::layer() const { return gameObject().layer; }

Shape2D Collider2D::worldShape() const { return ShapeAt(Pose2D::Of(transform())); }

bool Collider2D::OverlapPoint(const Vector2& worldPoint) const { return worldShape().ContainsPoint(worldPoint); }

Vector2 Collider2D::ClosestPoint(const Vector2& worldPoint) const { return worldShape().ClosestPoint(worldPoint); }

Ref<Rigidbody2D> Collider2D::attachedRigidbody() const { return GetComponentInParent<Rigidbody2D>(); }

bool Collider2D::IsSimulated() const { return PhysicsWorld::Instance().IsRegistered(*this); }

void Collider2D::OnEnable() { PhysicsWorld::Instance().Register(*this); }
void Collider2D::OnDisable() { PhysicsWorld::Instance().Unregister(*this); }
// Same call as OnDisable: when both run for one collider, Unregister meets one that has already
// left.
void Collider2D::OnDestroy() { PhysicsWorld::Instance().Unregister(*this); }

void Collider2D::Reflect(Reflector& r) {
    // Through copies, so that a write stamps the collider.
    bool trigger = isTrigger;
    Vector2 off = offset;
    r.Field("isTrigger", trigger);
    r.Field("offset", off);
    // Both assignments run whatever the reflector did, so a field it left alone gets its own value
    // back.
    isTrigger = trigger;
    offset = off;
}

}  // namespace engine
