#pragma once
#include <cstdint>

#include "engine/core/Component.h"

namespace kit::Utils {

// Shakes its object horizontally, away from whatever enters its 3D trigger. The object needs a 3D collider
// (and the contact a body on one side).
class ShakeOnTrigger : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider3D& other, const engine::Vector3& contactPoint) override;
    void Reflect(engine::Reflector& r) override;

private:
    float ShakeDuration = 0.2f;
    float ShakePower = 0.2f;  // world units along the unit direction
    std::int32_t VibrateCount = 20;
};

}  // namespace kit::Utils
