/*
 * Draws random points axis by axis and turns settings in seconds into bounded millisecond counts.
 */
#include "game/SharedLibrary/Utils/Utils.h"

#include "engine/core/Random.h"

namespace kit::Utils {

engine::Vector3 Utils::GetRandomVector3(const engine::Vector3& a, const engine::Vector3& b) {
    const float x = engine::Random::Range(a.x, b.x);
    const float y = engine::Random::Range(a.y, b.y);
    const float z = engine::Random::Range(a.z, b.z);
    return {x, y, z};
}

int Utils::DelayMilliseconds(float seconds) {
    const double ms = static_cast<double>(seconds) * 1000.0;
    if (!(ms > 0)) return 0;  // negative or NaN
    // Compared before the cast, since converting a double beyond int's range is undefined; 75 s
    // gives 60000.
    if (ms >= kMaxDelayMilliseconds) return kMaxDelayMilliseconds;
    return static_cast<int>(ms);
}

}  // namespace kit::Utils
