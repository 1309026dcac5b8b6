/*
 * Computes the world-space shape of box and sphere colliders and ties their lifetime to the list
 * that the contact step walks. Centres, bounds and radii are worked out from the transform on each
 * call and not stored, so a move or rescale shows up at the next query. Enabling a collider lists
 * it; disabling or destroying it takes it off.
 */
#include "engine/physics3d/Collider3D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics3d/Physics3D.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(BoxCollider3D);
ENGINE_REGISTER_COMPONENT(SphereCollider3D);
ENGINE_REGISTER_COMPONENT(Rigidbody3D);

Vector3 Bounds3D::ClosestPoint(const Vector3& p) const {
    return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y), std::clamp(p.z, min.z, max.z)};
}

Vector3 Collider3D::worldCenter() const { return transform().TransformPoint(center); }

Ref<Rigidbody3D> Collider3D::attachedRigidbody() const { return GetComponentInParent<Rigidbody3D>(); }

void Collider3D::OnEnable() { Physics3D::Register(*this); }
void Collider3D::OnDisable() { Physics3D::Unregister(*this); }
// A destroy after a disable is harmless: the second call finds no entry to erase.
void Collider3D::OnDestroy() { Physics3D::Unregister(*this); }

void Collider3D::Reflect(Reflector& r) {
    r.Field("isTrigger", isTrigger);
    r.Field("center", center);
}

Bounds3D BoxCollider3D::bounds() const {
    const Vector3 c = worldCenter();
    const Vector3 s = transform().lossyScale();
    // abs keeps min <= max under a negative scale, as std::clamp requires: size 2 at scale -3
    // gives half 3.
    const Vector3 half{std::abs(size.x * s.x) / 2, std::abs(size.y * s.y) / 2, std::abs(size.z * s.z) / 2};
    return {c - half, c + half};
}

void BoxCollider3D::Reflect(Reflector& r) {
    Collider3D::Reflect(r);
    r.Field("size", size);
}

// Radius 0.5 at scale (1, -4, 2) gives 2.
float SphereCollider3D::worldRadius() const {
    const Vector3 s = transform().lossyScale();
    return std::abs(radius) * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
}

Bounds3D SphereCollider3D::bounds() const {
    const Vector3 c = worldCenter();
    const float r = worldRadius();
    return {c - Vector3{r, r, r}, c + Vector3{r, r, r}};
}

Vector3 SphereCollider3D::ClosestPoint(const Vector3& worldPoint) const {
    const Vector3 c = worldCenter();
    const Vector3 d = worldPoint - c;
    const float r = worldRadius();
    const float m = d.magnitude();
    // Also catches a point at the centre, so m is above zero in the division below.
    if (m <= r) return worldPoint;
    return c + d * (r / m);
}

void SphereCollider3D::Reflect(Reflector& r) {
    Collider3D::Reflect(r);
    r.Field("radius", radius);
}

void Rigidbody3D::Reflect(Reflector& r) { r.Field("isKinematic", isKinematic); }

}  // namespace engine
