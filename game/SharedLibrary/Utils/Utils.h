#pragma once
#include "engine/core/Math.h"

namespace kit::Utils {

struct Utils {
    // x, then y, then z, each drawn from the engine's generator between the two corners' values (either may be
    // the larger).
    static engine::Vector3 GetRandomVector3(const engine::Vector3& a, const engine::Vector3& b);
    // A delay in seconds from settings as whole milliseconds (cut toward zero), kept within 0 .. one minute: a
    // negative, overlarge or non-finite setting neither overflows nor blocks.
    static int DelayMilliseconds(float seconds);
    static constexpr int kMaxDelayMilliseconds = 60'000;
};

}  // namespace kit::Utils
