/*
 * On a trigger contact, completes the object's tweens and starts a horizontal shake tuned by the
 * reflected fields.
 */
#include "game/SharedLibrary/Utils/ShakeOnTrigger.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics3d/Collider3D.h"
#include "engine/tween/Tweens.h"

namespace kit::Utils {

[[maybe_unused]] static auto registration =
    engine::Registry::Instance().RegisterComponent<ShakeOnTrigger>("ShakeOnTrigger");

void ShakeOnTrigger::OnTriggerEnter(engine::Collider3D& other, const engine::Vector3& /*contactPoint*/) {
    // Both positions are read before Complete, so the direction comes from where the object stood
    // at contact.
    const engine::Vector3 p = transform().position();
    const engine::Vector3 q = other.transform().position();
    engine::Tweens::Complete(transform(), false);
    // Height is dropped: an object at (3, 1, 4) touched from (0, 5, 0) gets the direction (0.6, 0,
    // 0.8).
    const engine::Vector3 direction = engine::Vector3{p.x - q.x, 0, p.z - q.z}.normalized();
    engine::Tweens::ShakePosition(transform(), ShakeDuration, direction * ShakePower, VibrateCount, 90, true);
}

void ShakeOnTrigger::Reflect(engine::Reflector& r) {
    r.Field("ShakeDuration", ShakeDuration);
    r.Field("ShakePower", ShakePower);
    r.Field("VibrateCount", VibrateCount);
}

}  // namespace kit::Utils
