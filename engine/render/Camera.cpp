#include "engine/render/Camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Display.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Camera).SinglePerObject();

namespace {
std::vector<Camera*>& cameras() {
    static auto* v = new std::vector<Camera*>;  // outlives cameras destroyed at exit
    return *v;
}
// At least 1 in each direction, so the divisions by height below cannot divide by zero.
Vector2 ScreenF() {
    const Vector2Int s = Display::ScreenSize();
    return {static_cast<float>(std::max(1, s.x)), static_cast<float>(std::max(1, s.y))};
}
}  // namespace

Camera::Camera() { cameras().push_back(this); }
Camera::~Camera() { std::erase(cameras(), this); }

Ref<Camera> Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : cameras()) {
        if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
        // A tagged camera wins at once, even over an untagged one found earlier.
        if (c->gameObject().CompareTag("MainCamera")) return Ref<Camera>(c);
        if (!first) first = c;
    }
    return first ? Ref<Camera>(first) : Ref<Camera>();
}

float Camera::unitsPerPixel() const {
    const float h = ScreenF().y;
    // Size 5 on a screen 960 high gives 10 / 960, about 0.0104 units per pixel.
    return 2.f * orthographicSize / h;
}
float Camera::aspect() const {
    const Vector2 s = ScreenF();
    return s.x / s.y;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Vector2 s = ScreenF();
    const float upp = unitsPerPixel();
    const Vector3 p = transform().position();
    // On 540 x 960, pixel (270, 480) is the camera's own x and y.
    return {p.x + (screen.x - s.x * 0.5f) * upp, p.y + (screen.y - s.y * 0.5f) * upp, p.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector2 s = ScreenF();
    const float upp = unitsPerPixel();
    const Vector3 p = transform().position();
    // A size of zero set from code has no inverse scale; every point then lands at the screen's
    // centre.
    if (upp <= 0) return {s.x * 0.5f, s.y * 0.5f, world.z - p.z};
    return {(world.x - p.x) / upp + s.x * 0.5f, (world.y - p.y) / upp + s.y * 0.5f, world.z - p.z};
}

Rect Camera::worldRect() const {
    const Vector3 p = transform().position();
    const float h = orthographicSize, w = orthographicSize * aspect();
    return {p.x - w, p.y - h, 2 * w, 2 * h};
}

void Camera::Reflect(Reflector& r) {
    r.Field("orthographicSize", orthographicSize);
    r.Field("backgroundColor", backgroundColor);
    r.Field("orthographic", orthographic);
    // Written as a negation so that NaN is refused too.
    if (r.Reading() && !(orthographicSize > 0)) r.Invalid("orthographicSize", "must be above 0");
}

}  // namespace engine
