#pragma once
#include "engine/physics2d/Collider2D.h"

namespace engine {

// A box of `size` centred at `offset` in the object's local space, scaled by the transform's lossy scale. The
// box stays aligned with the world axes: rotation moves its offset but does not turn the box.
class BoxCollider2D : public Collider2D {
public:
    StampedVector2 size{this, {1, 1}};  // stamped: see Collider2D

    Shape2D ShapeAt(const Pose2D& pose) const override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "BoxCollider2D"; }
};

}  // namespace engine
