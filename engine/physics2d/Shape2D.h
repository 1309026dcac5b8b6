#pragma once
#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Bounds2D.h"

namespace engine {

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

// Inline: the physics step composes every moving collider's chain of parents with it each step.
inline Pose2D Pose2D::Then(const Transform& x) const {
    Vector2 local{x.localPosition.x * scale.x, x.localPosition.y * scale.y};
    if (rotation != 0) local = math::Rotate(local, rotation);
    return {position + local, rotation + x.localRotationZ, {scale.x * x.localScale.x, scale.y * x.localScale.y}};
}

// A collider's shape in world space: an axis-aligned box or a circle.
struct Shape2D {
    enum class Kind { Box, Circle };
    Kind kind = Kind::Box;
    Vector2 center{};
    Vector2 halfExtents{};  // box
    float radius = 0;       // circle

    Bounds2D bounds() const {
        if (kind == Kind::Circle)
            return {{center.x - radius, center.y - radius}, {center.x + radius, center.y + radius}};
        return {center - halfExtents, center + halfExtents};
    }
    bool ContainsPoint(const Vector2& p) const;    // edges included
    Vector2 ClosestPoint(const Vector2& p) const;  // p itself when inside
    // Shared area; touching edges do not count. Inline: the broadphase asks it for every candidate pair.
    bool Overlaps(const Shape2D& other) const;
    // Overlaps for a circle (the same tests in the same order, with the kind of this one known).
    bool CircleOverlaps(const Shape2D& other) const;
    bool OverlapsCircle(const Vector2& c, float r) const;  // shared area or touching
    // Entry distance along a ray (dir normalised), 0 when the origin is inside; false when missed.
    bool Raycast(const Vector2& origin, const Vector2& dir, float maxDistance, float& distance, Vector2& normal) const;
};

inline bool Shape2D::Overlaps(const Shape2D& o) const {
    if (kind == Kind::Box && o.kind == Kind::Box) return bounds().Overlaps(o.bounds());
    if (kind == Kind::Circle && o.kind == Kind::Circle) {
        const float r = radius + o.radius;
        return (o.center - center).sqrMagnitude() < r * r;
    }
    const Shape2D& box = kind == Kind::Box ? *this : o;
    const Shape2D& circle = kind == Kind::Box ? o : *this;
    if (box.halfExtents.x <= 0 || box.halfExtents.y <= 0 || circle.radius <= 0) return false;
    const Vector2 q{std::clamp(circle.center.x, box.center.x - box.halfExtents.x, box.center.x + box.halfExtents.x),
                    std::clamp(circle.center.y, box.center.y - box.halfExtents.y, box.center.y + box.halfExtents.y)};
    return (circle.center - q).sqrMagnitude() < circle.radius * circle.radius;
}

inline bool Shape2D::CircleOverlaps(const Shape2D& o) const {
    if (o.kind == Kind::Circle) {
        const float r = radius + o.radius;
        return (o.center - center).sqrMagnitude() < r * r;
    }
    if (o.halfExtents.x <= 0 || o.halfExtents.y <= 0 || radius <= 0) return false;
    const Vector2 q{std::clamp(center.x, o.center.x - o.halfExtents.x, o.center.x + o.halfExtents.x),
                    std::clamp(center.y, o.center.y - o.halfExtents.y, o.center.y + o.halfExtents.y)};
    return (center - q).sqrMagnitude() < radius * radius;
}

}  // namespace engine
