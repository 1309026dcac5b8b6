#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics2d/Bounds2D.h"
#include "engine/physics2d/Shape2D.h"

namespace engine {

class Rigidbody2D;

// Base of the 2D colliders. The collider follows its transform's world position and scale; its layer is its
// object's `layer`. While enabled in an active object it takes part in contacts and queries.
//
// Contacts: two colliders make contact when their shapes share area, at least one of them is a trigger, at
// least one of them belongs to a moving body (a Kinematic or Dynamic Rigidbody2D on its object or a parent)
// and they do not belong to the same body. Every component of each object gets OnTriggerEnter2D once when a
// contact begins, OnTriggerStay2D at every later physics step while it lasts, and OnTriggerExit2D when the
// shapes part (at a step) or a side leaves: disabled, deactivated or destroyed, at once, inside the leaving
// collider's OnDisable, sent to the objects still active (an object torn down with its collider gets none).
// Within a step the calls go in collider id order: all enters, then all stays, then all exits. Disabled
// components receive these calls too, as in the engine we mirror; components of inactive or destroyed objects,
// and components not yet awake, do not.
//
// Its settings (isTrigger, offset, and a shape's size) are stamped state: every write gives the collider a new
// changeStamp(), which is how the physics world learns that a collider that does not move changed.
//
// A contact group is set by code (it is no content setting): colliders that share a group other than 0 make no
// contact with one another, so neither side hears of the other, as for two colliders of one body. Queries are
// not filtered by it. Putting two touching colliders in one group ends their contact at the next step (exit
// calls as for shapes that parted).
class Collider2D : public Component {
public:
    StampedBool isTrigger{this, false};
    StampedVector2 offset{this};

    int layer() const;
    // Shape and bounds in world space as the transform stands now.
    Shape2D worldShape() const;
    Bounds2D bounds() const { return worldShape().bounds(); }
    bool OverlapPoint(const Vector2& worldPoint) const;
    // The point of this collider nearest to `worldPoint`; the point itself when it lies inside.
    Vector2 ClosestPoint(const Vector2& worldPoint) const;
    // The body that moves this collider: the nearest Rigidbody2D on its object or a parent, if any.
    Ref<Rigidbody2D> attachedRigidbody() const;
    // True while registered with the physics world (enabled in an active object).
    bool IsSimulated() const;

    int contactGroup() const { return contactGroup_; }
    void SetContactGroup(int group) {
        if (group == contactGroup_) return;
        contactGroup_ = group;
        MarkChanged();
    }

    // The shape for a given world placement of the transform.
    virtual Shape2D ShapeAt(const Pose2D& pose) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    friend class PhysicsWorld;
    int slot_ = -1;
    unsigned epoch_ = 0;
    int contactGroup_ = 0;
};

}  // namespace engine
