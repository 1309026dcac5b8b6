#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody3D;

// An axis-aligned box in world space.
struct Bounds3D {
    Vector3 min{}, max{};
    bool Intersects(const Bounds3D& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
               o.min.z <= max.z;
    }
    Vector3 ClosestPoint(const Vector3& p) const;
};

// Base of the 3D trigger colliders: only trigger-enter contacts, for the few things that need depth. The shape
// follows the transform's world position and lossy scale; rotation is not applied (boxes stay axis-aligned).
//
// Contacts: two colliders make contact when their shapes share volume or touch, at least one of them is a
// trigger, at least one belongs to a body (a Rigidbody3D on its object or a parent) and they do not belong to the
// same body. When a contact begins, every awake component of each active object gets OnTriggerEnter once, with
// the other collider and a point of the contact in world space; a pair that parts and meets again enters again.
class Collider3D : public Component {
public:
    bool isTrigger = false;
    Vector3 center{};  // local offset of the shape from the transform

    Vector3 worldCenter() const;
    virtual Bounds3D bounds() const = 0;
    // The point of this shape nearest to `worldPoint` (the point itself when it lies inside).
    virtual Vector3 ClosestPoint(const Vector3& worldPoint) const = 0;
    Ref<Rigidbody3D> attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;
};

class BoxCollider3D : public Collider3D {
public:
    Vector3 size{1, 1, 1};
    Bounds3D bounds() const override;
    Vector3 ClosestPoint(const Vector3& worldPoint) const override { return bounds().ClosestPoint(worldPoint); }
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "BoxCollider3D"; }
};

class SphereCollider3D : public Collider3D {
public:
    float radius = 0.5f;
    // Scaled by the largest axis of the lossy scale.
    float worldRadius() const;
    Bounds3D bounds() const override;
    Vector3 ClosestPoint(const Vector3& worldPoint) const override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "SphereCollider3D"; }
};

// Marks the object (and the colliders below it) as a moving body for the contact rule above; it simulates
// nothing.
class Rigidbody3D : public Component {
public:
    bool isKinematic = true;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "Rigidbody3D"; }
};

}  // namespace engine
