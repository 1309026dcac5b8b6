#pragma once
#include "engine/core/Math.h"
#include "engine/physics2d/Bounds2D.h"

namespace engine {

class Transform;

// A transform's world placement, computed in one walk up the hierarchy.
struct Pose2D {
    Vector2 position{};
    float rotation = 0;  // degrees
    Vector2 scale{1, 1};

    static Pose2D Of(const Transform& t);
    // This pose's child placed at the transform's local values.
    Pose2D Then(const Transform& child) const;
    friend constexpr bool operator==(const Pose2D&, const Pose2D&) = default;
};

// A collider's shape in world space: an axis-aligned box or a circle.
struct Shape2D {
    enum class Kind { Box, Circle };
    Kind kind = Kind::Box;
    Vector2 center{};
    Vector2 halfExtents{};  // box
    float radius = 0;       // circle

    Bounds2D bounds() const;
    bool ContainsPoint(const Vector2& p) const;      // edges included
    Vector2 ClosestPoint(const Vector2& p) const;    // p itself when inside
    bool Overlaps(const Shape2D& other) const;       // shared area; touching edges do not count
    bool OverlapsCircle(const Vector2& c, float r) const;  // shared area or touching
    // Entry distance along a ray (dir normalised), 0 when the origin is inside; false when missed.
    bool Raycast(const Vector2& origin, const Vector2& dir, float maxDistance, float& distance,
                 Vector2& normal) const;
};

}  // namespace engine
