/*
 * Keeps a time-stamped queue of past positions and draws it as a chain of quads. Sample, run by
 * the render tick, expires and adds points; DrawWorld only reads them, projecting world positions
 * anew so the trail stays put when the camera moves.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Time.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(TrailRenderer).Method("Clear", &TrailRenderer::Clear);

void TrailRenderer::Clear() { points_.clear(); }

// A pooled object coming back starts without the streak of its previous life.
void TrailRenderer::OnEnable() { points_.clear(); }

// Points are stored oldest first, so expiry stops at the first one young enough. It runs before
// the emitting test, so a trail that stops emitting still dies away.
void TrailRenderer::Sample() {
    const double now = Time::timeAsDouble();
    while (!points_.empty() && now - points_.front().time > time) points_.pop_front();
    if (!emitting) return;
    const Vector2 here = transform().position();
    // Distance is taken from the last stored point, not the last tick, so slow motion adds up:
    // with a minimum of 0.03, steps of 0.02 store a point every second tick.
    if (points_.empty() || Vector2::Distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, now});
}

void TrailRenderer::DrawWorld(const Camera& camera) {
    // A zero time would also divide by zero in the age below.
    if (points_.empty() || time <= 0) return;
    const float upp = camera.unitsPerPixel();
    if (upp <= 0) return;
    const double now = Time::timeAsDouble();
    std::vector<Vector2> pts;
    std::vector<float> ages;
    for (const Point& p : points_) {
        pts.push_back(camera.WorldToScreenPoint(p.position));
        // 0 is new and 1 is expired. The clamp covers points that outlive a time lowered since the
        // last sample.
        ages.push_back(static_cast<float>(std::clamp((now - p.time) / time, 0.0, 1.0)));
    }
    if (emitting) {  // the head follows the object between samples
        const Vector2 head = camera.WorldToScreenPoint(transform().position());
        if (Vector2::Distance(head, pts.back()) > 0.5f) {
            pts.push_back(head);
            ages.push_back(0);
        }
    }
    // Width in pixels: 0.12 narrowing to 0 at 0.01 units per pixel is 12 when new and 6 at age
    // 0.5.
    auto widthAt = [&](float age) { return math::Lerp(startWidth, endWidth, age) / upp; };
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const Vector2 a = pts[i], b = pts[i + 1];
        const Vector2 d = (b - a).normalized();
        // Coincident points have no direction to build the quad's sides from.
        if (d.sqrMagnitude() == 0) continue;
        const Vector2 n{-d.y, d.x};
        const float wa = widthAt(ages[i]) * 0.5f, wb = widthAt(ages[i + 1]) * 0.5f;
        Color c = Color::Lerp(color, endColor, (ages[i] + ages[i + 1]) * 0.5f);
        // Corners run around the outline, as a convex polygon needs. Neighbouring quads use the
        // same width at their shared point, while each has one flat colour from its average age.
        Renderer::FillConvexPolygon({a - n * wa, b - n * wb, b + n * wb, a + n * wa}, c);
    }
}

void TrailRenderer::Reflect(Reflector& r) {
    r.Field("time", time);
    r.Field("startWidth", startWidth);
    r.Field("endWidth", endWidth);
    r.Field("color", color);
    r.Field("endColor", endColor);
    r.Field("minVertexDistance", minVertexDistance);
    r.Field("emitting", emitting);
    r.Field("sortingOrder", sortingOrder);
    // Zero is accepted and simply draws nothing.
    if (r.Reading() && time < 0) r.Invalid("time", "must not be negative");
}

}  // namespace engine
