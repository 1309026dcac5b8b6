/*
 * Answers point, circle and ray queries against the registered colliders. A query calls
 * PrepareQuery before it reads the collider lists, then runs one test over the static candidates
 * from QueryStatics and over the whole list of moving colliders. That test drops layers outside
 * the mask and then asks the collider's present shape. Instance ids settle ties and order results,
 * so grid and list order do not show in the answer.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics2d/detail/PhysicsWorldImpl.h"

namespace engine {
using namespace physics_detail;

// Every static collider near the box, once each for the current stamp. Queries outside the step read the
// loose ones as they stand now.
template <class F>
void PhysicsWorld::Impl::QueryStatics(const Bounds2D& b, std::uint32_t st, F&& f, bool currentLoose) {
    // The grid can hand out a slot more than once or hold one that has since gone loose; the stamp
    // and InGrid filter these. The box is only a coarse filter, so f still has to test the shape.
    staticGrid.Query(b, [&](int s) {
        Proxy& q = proxies[s];
        if (q.stamp == st || !InGrid(s)) return;
        q.stamp = st;
        f(s, q);
    });
    for (int s : loose) {
        Proxy& q = proxies[s];
        if (q.stamp == st || !(currentLoose ? ShapeNow(q).bounds() : q.box).Touches(b)) continue;
        q.stamp = st;
        f(s, q);
    }
}

Ref<Collider2D> PhysicsWorld::OverlapPoint(const Vector2& point, int mask) {
    Impl& w = *impl_;
    w.PrepareQuery();
    Collider2D* best = nullptr;
    auto consider = [&](Impl::Proxy& q) {
        if (!LayerInMask(q.col->layer(), mask)) return;
        // The lowest id wins; checking it first saves a shape test.
        if (best && best->GetInstanceID() < q.id) return;
        if (w.ShapeNow(q).ContainsPoint(point)) best = q.col;
    };
    w.QueryStatics(
        {point, point}, w.NextStamp(), [&](int, Impl::Proxy& q) { consider(q); }, true);
    for (int s : w.movings) consider(w.proxies[s]);
    return best ? Ref<Collider2D>(best) : Ref<Collider2D>();
}

std::vector<Ref<Collider2D>> PhysicsWorld::OverlapCircleAll(const Vector2& p, float r, int mask) {
    Impl& w = *impl_;
    w.PrepareQuery();
    std::vector<Collider2D*> hits;
    // A negative or NaN radius becomes 0, which still finds shapes that contain or touch the
    // point.
    r = std::max(0.f, r);
    auto consider = [&](Impl::Proxy& q) {
        if (!LayerInMask(q.col->layer(), mask)) return;
        if (w.ShapeNow(q).OverlapsCircle(p, r)) hits.push_back(q.col);
    };
    w.QueryStatics(
        {{p.x - r, p.y - r}, {p.x + r, p.y + r}}, w.NextStamp(), [&](int, Impl::Proxy& q) { consider(q); }, true);
    for (int s : w.movings) consider(w.proxies[s]);
    std::sort(hits.begin(), hits.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    std::vector<Ref<Collider2D>> out;
    out.reserve(hits.size());
    for (Collider2D* c : hits) out.emplace_back(c);
    return out;
}

RaycastHit2D PhysicsWorld::Raycast(const Vector2& origin, const Vector2& direction, float distance, int mask) {
    Impl& w = *impl_;
    RaycastHit2D hit;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return hit;
    const Vector2 dir = direction.normalized();
    distance = std::isnan(distance) ? 0.f : std::max(0.f, distance);
    // With no ray to follow this is a point query, and distance, fraction and normal keep their
    // defaults.
    if (dir == Vector2{} || distance == 0) {
        hit.collider = OverlapPoint(origin, mask);
        if (hit.collider) hit.point = origin;
        return hit;
    }
    w.PrepareQuery();
    // The cap keeps the end point finite when the distance is infinite.
    const float reach = std::min(distance, 1e7f);
    const Vector2 end = origin + dir * reach;
    Collider2D* best = nullptr;
    float bestT = 0;
    Vector2 bestN{};
    auto consider = [&](Impl::Proxy& q) {
        if (!LayerInMask(q.col->layer(), mask)) return;
        float t;
        Vector2 n;
        if (!w.ShapeNow(q).Raycast(origin, dir, reach, t, n)) return;
        // Equal distances go to the lower id, as when two shapes both contain the origin and give
        // 0.
        if (best && (t > bestT || (t == bestT && q.id > best->GetInstanceID()))) return;
        best = q.col;
        bestT = t;
        bestN = n;
    };
    const Bounds2D span{{std::min(origin.x, end.x), std::min(origin.y, end.y)},
                        {std::max(origin.x, end.x), std::max(origin.y, end.y)}};
    w.QueryStatics(
        span, w.NextStamp(), [&](int, Impl::Proxy& q) { consider(q); }, true);
    for (int s : w.movings) consider(w.proxies[s]);
    if (!best) return hit;
    hit.collider = Ref<Collider2D>(best);
    hit.distance = bestT;
    // The fraction is of the distance asked for, not of reach: a hit at 5 of 20 gives 0.25, and an
    // infinite distance gives 0.
    hit.fraction = bestT / distance;
    hit.point = origin + dir * bestT;
    hit.normal = bestN;
    return hit;
}

}  // namespace engine
