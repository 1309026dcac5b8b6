#include "engine/physics2d/CircleCollider2D.h"

#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(CircleCollider2D);

Shape2D CircleCollider2D::ShapeAt(const Pose2D& pose) const {
    Shape2D s;
    s.kind = Shape2D::Kind::Circle;
    Vector2 off{offset.x * pose.scale.x, offset.y * pose.scale.y};
    if (pose.rotation != 0) off = math::Rotate(off, pose.rotation);
    s.center = pose.position + off;
    s.radius = std::fabs(radius) * std::max(std::fabs(pose.scale.x), std::fabs(pose.scale.y));
    return s;
}

void CircleCollider2D::Reflect(Reflector& r) {
    Collider2D::Reflect(r);
    float v = radius;  // through a copy, so that a write stamps the collider
    r.Field("radius", v);
    radius = v;
}

}  // namespace engine
