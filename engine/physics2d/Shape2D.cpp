/*
 * Composes world poses from transform chains and answers point, circle and ray tests on
 * world-space boxes and circles. Boxes are axis-aligned, so their tests work on x and y
 * separately. Edges count as hits in these tests.
 */
#include "engine/physics2d/Shape2D.h"
#include "engine/core/Transform.h"

#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

Pose2D Pose2D::Of(const Transform& t) {
    // A root or a child of a root (most colliders) at once, in the same order of operations as the walk below.
    const Transform* parent = t.parent();
    if (!parent) return Pose2D{}.Then(t);
    if (!parent->parent()) return Pose2D{}.Then(*parent).Then(t);
    // Ancestors first: collect the chain, then compose from the root down.
    const Transform* chain[32];
    int n = 0;
    // Filled from the transform upwards, so the root-most entry is last and the composing loop
    // runs backwards. With 40 levels the chain holds the lowest 32, and the recursive call
    // supplies the pose of the 8 above.
    for (const Transform* p = &t; p && n < 32; p = p->parent()) chain[n++] = p;
    Pose2D pose;
    const Transform* root = chain[n - 1];
    if (root->parent()) pose = Of(*root->parent());  // deeper than the chain holds
    for (int i = n - 1; i >= 0; --i) pose = pose.Then(*chain[i]);
    return pose;
}

bool Shape2D::ContainsPoint(const Vector2& p) const {
    if (kind == Kind::Circle) return (p - center).sqrMagnitude() <= radius * radius;
    return std::fabs(p.x - center.x) <= halfExtents.x && std::fabs(p.y - center.y) <= halfExtents.y;
}

namespace {
// The half extents must not be negative, as std::clamp needs its low bound at or below the high
// one.
Vector2 ClampToBox(const Vector2& p, const Vector2& c, const Vector2& h) {
    return {std::clamp(p.x, c.x - h.x, c.x + h.x), std::clamp(p.y, c.y - h.y, c.y + h.y)};
}
}  // namespace

Vector2 Shape2D::ClosestPoint(const Vector2& p) const {
    if (kind == Kind::Box) return ClampToBox(p, center, halfExtents);
    const Vector2 d = p - center;
    const float m2 = d.sqrMagnitude();
    if (m2 <= radius * radius) return p;
    // The point lies outside here, so m2 is above zero and the division holds.
    return center + d * (radius / std::sqrt(m2));
}

bool Shape2D::OverlapsCircle(const Vector2& c, float r) const {
    if (kind == Kind::Circle) {
        const float s = radius + r;
        return (c - center).sqrMagnitude() <= s * s;
    }
    const Vector2 q = ClampToBox(c, center, halfExtents);
    return (c - q).sqrMagnitude() <= r * r;
}

bool Shape2D::Raycast(const Vector2& origin, const Vector2& dir, float maxDistance, float& distance,
                      Vector2& normal) const {
    if (ContainsPoint(origin)) {
        distance = 0;
        normal = -dir;
        return true;
    }
    if (kind == Kind::Circle) {
        // |origin + t dir - center| = radius, smallest t >= 0.
        const Vector2 m = origin - center;
        // The direction has length 1, so the quadratic has no leading factor. From (0,0) along
        // (1,0) to a circle at (5,0) of radius 2: b is -5, c is 21, disc is 4, and t is 5 - 2 = 3.
        const float b = Vector2::Dot(m, dir);
        const float c = m.sqrMagnitude() - radius * radius;
        const float disc = b * b - c;
        // The origin is outside, so a positive b means the ray points away.
        if (b > 0 || disc < 0) return false;
        const float t = -b - std::sqrt(disc);
        if (t < 0 || t > maxDistance) return false;
        distance = t;
        normal = (origin + dir * t - center).normalized();
        return true;
    }
    // Slabs.
    float tmin = 0, tmax = maxDistance;
    Vector2 n{};
    const float o[2] = {origin.x, origin.y}, d[2] = {dir.x, dir.y};
    const float lo[2] = {center.x - halfExtents.x, center.y - halfExtents.y};
    const float hi[2] = {center.x + halfExtents.x, center.y + halfExtents.y};
    for (int axis = 0; axis < 2; ++axis) {
        // A ray parallel to this slab never crosses its sides, so it misses unless it starts
        // between them; this also avoids dividing by almost zero.
        if (std::fabs(d[axis]) < 1e-12f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return false;
            continue;
        }
        float t1 = (lo[axis] - o[axis]) / d[axis], t2 = (hi[axis] - o[axis]) / d[axis];
        float sign = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        // The last slab entered gives the distance and normal. For a box from 4 to 6 on x, a ray
        // from 0 along +x enters at 4 with normal (-1,0). On an exact corner the x normal stays.
        if (t1 > tmin) {
            tmin = t1;
            n = axis == 0 ? Vector2{sign, 0} : Vector2{0, sign};
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    distance = tmin;
    normal = n;
    return true;
}

}  // namespace engine
