/*
 * Supplies the clock and identifiers behind the random selections, and sets a transform's world
 * scale.
 */
#include "game/SharedLibrary/Utils/Extensions.h"

#include "engine/core/Transform.h"

namespace kit::Utils {
namespace detail {

// Empty until a caller assigns through the returned reference; MillisecondNow then prefers that
// function to the system clock.
std::function<int()>& MillisecondClock() {
    static std::function<int()> clock;
    return clock;
}

int MillisecondNow() {
    if (MillisecondClock()) return MillisecondClock()();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
}

std::array<std::uint64_t, 2> FreshIdentifier() {
    static std::mt19937_64 gen{std::random_device{}()};
    return {gen(), gen()};
}

}  // namespace detail

void Extensions::SetGlobalScale(engine::Transform& transform, const engine::Vector3& globalScale) {
    const engine::Vector3 before = transform.localScale;
    // With a local scale of 1, lossyScale gives the parents' share alone. Under a parent scaled by
    // 2, a wanted 3 becomes a local 1.5.
    transform.localScale = {1, 1, 1};
    const engine::Vector3 world = transform.lossyScale();
    const auto axis = [](float wanted, float worldAxis, float kept) {
        return worldAxis == 0 ? kept : wanted / worldAxis;
    };
    transform.localScale = {axis(globalScale.x, world.x, before.x), axis(globalScale.y, world.y, before.y),
                            axis(globalScale.z, world.z, before.z)};
}

}  // namespace kit::Utils
