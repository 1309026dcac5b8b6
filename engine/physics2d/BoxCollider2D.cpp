/*
 * Places the box in the world from a pose plus the stored size and offset, and passes the size to
 * a reflector after the base class's settings.
 */
#include "engine/physics2d/BoxCollider2D.h"

#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(BoxCollider2D);

Shape2D BoxCollider2D::ShapeAt(const Pose2D& pose) const {
    Shape2D s;
    s.kind = Shape2D::Kind::Box;
    Vector2 off{offset.x * pose.scale.x, offset.y * pose.scale.y};
    if (pose.rotation != 0) off = math::Rotate(off, pose.rotation);
    s.center = pose.position + off;
    // The absolute value keeps mirrored boxes from getting negative extents: size 2 at scale -3
    // gives 3.
    s.halfExtents = {std::fabs(size.x * pose.scale.x) * 0.5f, std::fabs(size.y * pose.scale.y) * 0.5f};
    return s;
}

void BoxCollider2D::Reflect(Reflector& r) {
    Collider2D::Reflect(r);
    Vector2 v = size;  // through a copy, so that a write stamps the collider
    r.Field("size", v);
    size = v;
}

}  // namespace engine
