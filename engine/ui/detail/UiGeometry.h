#pragma once
#include "engine/core/Math.h"

namespace engine {

class Transform;

// A 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty). The UI keeps one per element from its canvas to the
// screen (the transform chain plus the press scales).
struct UiAffine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vector2 Apply(const Vector2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vector2 ApplyVector(const Vector2& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    UiAffine operator*(const UiAffine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    bool Invert(UiAffine* out) const;
    static UiAffine TRS(const Vector2& t, float degrees, const Vector2& s);
    // The scale along x and y and the rotation of the map (no shear assumed).
    Vector2 ScaleXY() const;
    float RotationDegrees() const;
    // Axis-aligned bounds of a local rectangle.
    Rect Bounds(const Rect& local) const;
};

// The canvas-to-screen map of an element's transform: screen pixels, origin bottom-left.
UiAffine UiScreenMatrix(const Transform& t);
// The map a canvas root sets for its children (screen centre, scale factor); identity outside a canvas.
UiAffine UiLocalMatrix(const Transform& t);
class RectTransform;
// UiLocalMatrix of an element that is not a root canvas, its rect transform (or none) known.
UiAffine UiElementMatrix(const Transform& t, const RectTransform* rect);

}  // namespace engine
