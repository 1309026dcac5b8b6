#pragma once
#include <algorithm>
#include <cmath>

#include "engine/physics2d/Collider2D.h"

namespace engine {

// A circle of `radius` centred at `offset`; the radius scales with the larger of the |x| and |y| lossy scales.
class CircleCollider2D : public Collider2D {
public:
    StampedFloat radius{this, 0.5f};  // stamped: see Collider2D

    // In line and final: the physics step remakes every moving circle's shape with it each step.
    Shape2D ShapeAt(const Pose2D& pose) const final;
    // The same for settings read before.
    static Shape2D ShapeAt(const Pose2D& pose, Vector2 offset, float radius);
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "CircleCollider2D"; }
};

inline Shape2D CircleCollider2D::ShapeAt(const Pose2D& pose) const {
    return ShapeAt(pose, {offset.x, offset.y}, radius);
}

inline Shape2D CircleCollider2D::ShapeAt(const Pose2D& pose, Vector2 offset, float radius) {
    Shape2D s;
    s.kind = Shape2D::Kind::Circle;
    Vector2 off{offset.x * pose.scale.x, offset.y * pose.scale.y};
    if (pose.rotation != 0) off = math::Rotate(off, pose.rotation);
    s.center = pose.position + off;
    s.radius = std::fabs(radius) * std::max(std::fabs(pose.scale.x), std::fabs(pose.scale.y));
    return s;
}

}  // namespace engine
