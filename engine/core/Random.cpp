/*
 * Every draw advances one process-wide generator that starts from a fixed seed, so the same seed
 * and the same order of calls repeat the same values.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {
// xoshiro256** seeded through splitmix64: small, fast and the same on every platform.
struct Generator {
    // Must not be all zero, or every output would be zero; the seed is therefore mixed into four
    // different words.
    std::uint64_t s[4];
    void Seed(std::uint64_t seed) {
        for (auto& v : s) {
            seed += 0x9e3779b97f4a7c15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            v = z ^ (z >> 31);
        }
    }
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t Next() {
        const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
        // Taken before s[1] changes below; the order of these steps defines the sequence.
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
};
Generator& gen() {
    static Generator g = [] {
        Generator x{};
        x.Seed(12345);
        return x;
    }();
    return g;
}
}  // namespace

void Random::InitState(std::uint64_t seed) { gen().Seed(seed); }
std::uint64_t Random::NextU64() { return gen().Next(); }

float Random::value() {
    // 24 bits over [0, 2^24 - 1] mapped so both 0 and 1 can come out.
    const auto bits = static_cast<std::uint32_t>(gen().Next() >> 40);
    // Both 24-bit numbers fit a float exactly, so the largest draw divides to exactly 1.
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1u);
}

float Random::Range(float lo, float hi) { return lo + (hi - lo) * value(); }

int Random::Range(int lo, int hi) {
    // An empty range returns without a draw and leaves the sequence where it was.
    if (hi <= lo) return lo;
    // Widened to 64 bits because hi - lo can overflow an int. Range(2, 5) has span 3 and gives 2,
    // 3 or 4.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<std::int64_t>(gen().Next() % span));
}

}  // namespace engine
