/*
 * Rectangle arithmetic on two corners. Nothing enforces min <= max, so whoever fills the box must
 * order them. The tests differ in how they treat shared edges, and a NaN in any coordinate makes
 * each of them false.
 */
#pragma once
#include "engine/core/Math.h"

namespace engine {

// An axis-aligned rectangle in world space.
struct Bounds2D {
    Vector2 min{};
    Vector2 max{};

    constexpr Vector2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    constexpr Vector2 size() const { return {max.x - min.x, max.y - min.y}; }
    constexpr Vector2 extents() const { return size() * 0.5f; }
    constexpr bool Contains(const Vector2& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    // Shared area (touching edges do not count).
    constexpr bool Overlaps(const Bounds2D& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
    // Shared area or touching edges.
    constexpr bool Touches(const Bounds2D& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
    // The margin applies to each side, so a width of 2 grown by 0.25 becomes 2.5. A negative
    // margin shrinks the box and can leave min above max.
    constexpr Bounds2D Expanded(float margin) const {
        return {{min.x - margin, min.y - margin}, {max.x + margin, max.y + margin}};
    }
    // Equal edges count, so a box encloses itself.
    constexpr bool Encloses(const Bounds2D& o) const {
        return o.min.x >= min.x && o.max.x <= max.x && o.min.y >= min.y && o.max.y <= max.y;
    }
    friend constexpr bool operator==(const Bounds2D&, const Bounds2D&) = default;
};

}  // namespace engine
