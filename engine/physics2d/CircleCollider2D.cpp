#include "engine/physics2d/CircleCollider2D.h"

#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(CircleCollider2D);

void CircleCollider2D::Reflect(Reflector& r) {
    Collider2D::Reflect(r);
    float v = radius;  // through a copy, so that a write stamps the collider
    r.Field("radius", v);
    radius = v;
}

}  // namespace engine
