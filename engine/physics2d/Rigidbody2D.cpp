/*
 * Ties a body's lifetime to the physics world and holds its requested move: enabling registers it,
 * disabling or destroying unregisters it, and MovePosition only stores a target, while SetPosition
 * writes the transform at once.
 */
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/core/Transform.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/physics2d/PhysicsWorld.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Rigidbody2D).SinglePerObject();

void Rigidbody2D::MovePosition(const Vector2& worldPosition) {
    if (bodyType == RigidbodyType2D::Static) return;
    pendingMove_ = worldPosition;
}

bool Rigidbody2D::IsSimulated() const { return PhysicsWorld::Instance().IsRegistered(*this); }

Vector2 Rigidbody2D::position() const { return transform().position(); }

void Rigidbody2D::SetPosition(const Vector2& worldPosition) {
    pendingMove_.reset();
    const Vector3 p = transform().position();
    transform().SetPosition({worldPosition.x, worldPosition.y, p.z});
}

void Rigidbody2D::OnEnable() { PhysicsWorld::Instance().Register(*this); }
void Rigidbody2D::OnDisable() { PhysicsWorld::Instance().Unregister(*this); }
// After OnDisable has already unregistered the body this does nothing, because Unregister returns
// early for a body that is not registered.
void Rigidbody2D::OnDestroy() { PhysicsWorld::Instance().Unregister(*this); }

void Rigidbody2D::Reflect(Reflector& r) {
    r.Field("bodyType", bodyType);
    r.Field("velocity", velocity);
}

}  // namespace engine
