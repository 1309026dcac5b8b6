#pragma once
#include <cstdint>

namespace engine {

// The one game-wide generator, seedable so a run is reproducible.
class Random {
public:
    static void InitState(std::uint64_t seed);
    static float value();  // [0, 1], both ends included
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
    static std::uint64_t NextU64();
};

}  // namespace engine
