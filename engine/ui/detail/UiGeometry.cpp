#include "engine/ui/detail/UiGeometry.h"
#include "engine/core/GameObject.h"

#include "engine/core/Component.h"  // first: completes the object model before the headers below

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"

namespace engine {

bool UiAffine::Invert(UiAffine* out) const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    *out = {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    return true;
}

UiAffine UiAffine::TRS(const Vector2& t, float degrees, const Vector2& s) {
    // Unturned elements are the rule: cos and sin of a zero angle (of either sign) are 1 and the angle itself.
    const float r = degrees * math::Deg2Rad;
    const float cs = r == 0 ? 1.f : std::cos(r), sn = r == 0 ? r : std::sin(r);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

Vector2 UiAffine::ScaleXY() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }

float UiAffine::RotationDegrees() const { return std::atan2(b, a) / math::Deg2Rad; }

Rect UiAffine::Bounds(const Rect& r) const {
    const Vector2 p[4] = {Apply({r.x, r.y}), Apply({r.x, r.y + r.height}), Apply({r.x + r.width, r.y + r.height}),
                          Apply({r.x + r.width, r.y})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vector2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {
// The object's canvas when it is an enabled root canvas.
const Canvas* RootCanvasOn(const Transform& t) {
    const auto c = t.gameObject().GetComponent<Canvas>();
    return c && c->enabled() && c->isRootCanvas() ? c.Get() : nullptr;
}

// What a root canvas sets for its children: the screen centre and its scale factor (a root canvas's own).
UiAffine RootCanvasMatrix(const Canvas& c) {
    const Vector2 screen = Ui::ScreenSize();
    const float s = Canvas::ScaleFor(screen, c.referenceResolution, c.matchWidthOrHeight);
    return UiAffine::TRS(screen * 0.5f, 0, {s, s});
}
}  // namespace

UiAffine UiLocalMatrix(const Transform& t) {
    if (const Canvas* c = RootCanvasOn(t)) return RootCanvasMatrix(*c);
    return UiElementMatrix(t, t.gameObject().GetComponent<RectTransform>().Get());
}

UiAffine UiElementMatrix(const Transform& t, const RectTransform* rect) {
    const float press = rect ? rect->pressScale() : 1;
    return UiAffine::TRS({t.localPosition.x, t.localPosition.y}, t.localRotationZ,
                         {t.localScale.x * press, t.localScale.y * press});
}

UiAffine UiScreenMatrix(const Transform& t) {
    if (const Canvas* c = RootCanvasOn(t)) return RootCanvasMatrix(*c);
    const UiAffine local = UiElementMatrix(t, t.gameObject().GetComponent<RectTransform>().Get());
    if (!t.parent()) return local;
    return UiScreenMatrix(*t.parent()) * local;
}

}  // namespace engine
