#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Content stores the type as a number: 0 Dynamic, 1 Kinematic, 2 Static.
enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

// A body that carries the colliders on its object and below it. Kinematic bodies move only where they are told
// (MovePosition, velocity); there are no forces and no gravity, and a Dynamic body behaves as a kinematic one.
// A Static body never moves and counts as no body when deciding whether two colliders make contact.
class Rigidbody2D : public Component {
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    Vector2 velocity{};  // world units per second, applied at each physics step with no MovePosition pending

    // Moves the body's transform to `worldPosition` (z kept) at the next physics step; the last call before the
    // step wins. Ignored for a Static body.
    void MovePosition(const Vector2& worldPosition);
    // The body's world position now (the transform's; a pending MovePosition is not applied yet).
    Vector2 position() const;
    // Places the body at once, dropping any pending MovePosition.
    void SetPosition(const Vector2& worldPosition);
    bool isKinematic() const { return bodyType != RigidbodyType2D::Static; }
    bool HasPendingMove() const { return pendingMove_.has_value(); }
    // True while registered with the physics world (enabled in an active object).
    bool IsSimulated() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "Rigidbody2D"; }

private:
    friend class PhysicsWorld;
    std::optional<Vector2> pendingMove_;
    int slot_ = -1;
    unsigned epoch_ = 0;
    RigidbodyType2D registeredType_ = RigidbodyType2D::Dynamic;
};

}  // namespace engine
