/*
 * Buffers coloured lines and filled boxes in world space, then draws them in one go.
 * GizmoLines::Begin empties both buffers and opens collection, the Gizmos calls append to them,
 * and GizmoLines::End closes collection, projects what was gathered through the camera and passes
 * it to Renderer. Shapes submitted while collection is closed are dropped.
 */
#include "engine/render/Gizmos.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/detail/GizmoLines.h"

namespace engine {
namespace {
struct Line {
    Vector3 a, b;
    Color c;
};
struct Quad {
    Vector3 center, size;
    Color c;
};
bool collecting_ = false;
std::vector<Line> lines;
std::vector<Quad> quads;
}  // namespace

bool Gizmos::collecting() { return collecting_; }
void Gizmos::DrawLine(const Vector3& a, const Vector3& b) { DrawLine(a, b, color); }
void Gizmos::DrawLine(const Vector3& a, const Vector3& b, Color c) {
    if (collecting_) lines.push_back({a, b, c});
}
void Gizmos::DrawWireCube(const Vector3& center, const Vector3& size) {
    // The outline is flat: it lies at the centre's z, and size.z has no effect.
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const Vector3 p[4] = {{center.x - hx, center.y - hy, center.z},
                          {center.x + hx, center.y - hy, center.z},
                          {center.x + hx, center.y + hy, center.z},
                          {center.x - hx, center.y + hy, center.z}};
    // The modulo closes the loop, so the fourth edge runs from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i) DrawLine(p[i], p[(i + 1) % 4]);
}
void Gizmos::DrawCube(const Vector3& center, const Vector3& size) {
    if (collecting_) quads.push_back({center, size, color});
}
void Gizmos::DrawWireSphere(const Vector3& center, float radius) {
    constexpr int kSeg = 32;
    for (int i = 0; i < kSeg; ++i) {
        const float a0 = 2 * 3.14159265f * i / kSeg, a1 = 2 * 3.14159265f * (i + 1) / kSeg;
        DrawLine({center.x + std::cos(a0) * radius, center.y + std::sin(a0) * radius, center.z},
                 {center.x + std::cos(a1) * radius, center.y + std::sin(a1) * radius, center.z});
    }
}

void GizmoLines::Begin() {
    lines.clear();
    quads.clear();
    // The colour is shared static state, so without this reset a pass would start with the last
    // colour set before it.
    Gizmos::color = Color::white();
    collecting_ = true;
}
void GizmoLines::End(const Camera& camera) {
    collecting_ = false;
    // Boxes go first so that lines stay visible on top of the fills.
    for (const Quad& q : quads) {
        const Vector3 lo = camera.WorldToScreenPoint(q.center - q.size * 0.5f);
        const Vector3 hi = camera.WorldToScreenPoint(q.center + q.size * 0.5f);
        // Minimum and absolute difference keep the rect positive when a size component is
        // negative; FillRect skips negative sizes.
        Renderer::FillRect({std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)},
                           q.c);
    }
    for (const Line& l : lines) {
        const Vector3 a = camera.WorldToScreenPoint(l.a), b = camera.WorldToScreenPoint(l.b);
        Renderer::DrawLine(a, b, l.c, 1);
    }
    lines.clear();
    quads.clear();
}

}  // namespace engine
