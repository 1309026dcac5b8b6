#pragma once
#include "engine/physics2d/Collider2D.h"

namespace engine {

// A circle of `radius` centred at `offset`; the radius scales with the larger of the |x| and |y| lossy scales.
class CircleCollider2D : public Collider2D {
public:
    StampedFloat radius{this, 0.5f};  // stamped: see Collider2D

    Shape2D ShapeAt(const Pose2D& pose) const override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "CircleCollider2D"; }
};

}  // namespace engine
