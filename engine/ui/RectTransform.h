#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {

class Canvas;
class RectTransform;

// A rect transform's layout settings: plain data of a Vector2's size each (read and copied bit for bit), stamped
// by the changing writes (see StampedVector2Field).
struct RectTransformSettings {
    StampedVector2Field<RectTransformSettings, 0> anchorMin{Vector2{0.5f, 0.5f}};
    StampedVector2Field<RectTransformSettings, 1> anchorMax{Vector2{0.5f, 0.5f}};
    StampedVector2Field<RectTransformSettings, 2> pivot{Vector2{0.5f, 0.5f}};
    StampedVector2Field<RectTransformSettings, 3> sizeDelta{Vector2{100, 100}};
};
static_assert(std::is_standard_layout_v<RectTransformSettings> && sizeof(RectTransformSettings) == 4 * sizeof(Vector2));
static_assert(std::is_trivially_copyable_v<StampedVector2Field<RectTransformSettings, 3>> &&
              sizeof(StampedVector2Field<RectTransformSettings, 3>) == sizeof(Vector2));
Component* StampedOwnerOf(RectTransformSettings* settings);

// The rectangle of a UI element, beside the object's Transform. Sizes and positions are in canvas units (the
// 1080 x 1920 reference canvas) relative to the parent's rectangle:
//   size            = parent size * (anchorMax - anchorMin) + sizeDelta
//   pivot position  = parent's anchor point (anchors lerped by the pivot) + anchoredPosition
// The Transform stays the one source of the pose: its localPosition is the pivot's place relative to the
// parent's pivot, its localScale scales the element about its pivot (scale tweens work on UI as on anything
// else), localRotationZ turns it. The rect transform keeps anchoredPosition in step with localPosition: moving
// the transform moves the anchored position; when the parent's size or the anchors change, the element keeps
// its anchored position. Under a canvas, world positions are screen pixels (origin bottom-left) for a
// screen-space canvas and world units for a canvas with a camera.
//
// The settings anchorMin, anchorMax, pivot and sizeDelta (of RectTransformSettings) and the anchored position are
// stamped: a change of any of them gives the rect transform a new changeStamp(), as do the layout's own writes.
class RectTransform : public Component, public RectTransformSettings {
public:
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(const Vector2& p);
    void SetAnchoredPositionX(float x);
    void SetAnchoredPositionY(float y);
    // Edges relative to the anchors: offsetMin is the lower-left corner's offset, offsetMax the upper-right's.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsets(const Vector2& min, const Vector2& max);
    // Stretches over the whole parent (anchors 0..1, no offsets).
    void Stretch();

    // Size in canvas units, and the rectangle relative to the pivot: {-pivot * size, size}.
    Vector2 size() const;
    Rect rect() const;
    // The four corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    // The rectangle's bounds on the screen in pixels (origin bottom-left), press scale included.
    Rect ScreenRect() const;
    Vector2 ScreenCenter() const;
    // Whether a screen point (pixels, origin bottom-left) lies inside the rectangle as drawn.
    bool ContainsScreenPoint(const Vector2& screenPoint) const;

    // The nearest canvas on this object or above it.
    Ref<Canvas> canvas() const;
    // The parent's rect transform, if the parent has one.
    Ref<RectTransform> parentRect() const;

    // A drawing-only scale about the pivot on top of localScale (a button's press pulse). Hits follow it too.
    float pressScale() const { return pressScale_; }
    void SetPressScale(float s) {
        if (std::bit_cast<std::uint32_t>(s) == std::bit_cast<std::uint32_t>(pressScale_)) return;
        pressScale_ = s;
        MarkChanged();
    }

    // Brings localPosition in line with the anchored position for the parent's current size. The UI runs it for
    // every element before hit tests and drawing; call it after changing anchors when positions are read at once.
    void ApplyLayout();
    // The UI's layout and hit walks go down the tree and know each parent's rect already: these are size(),
    // rect() and ApplyLayout() given that rect (nullptr when the parent has no rect transform) and whether this
    // element is a root canvas, with the same results and without walking up the parents again.
    Vector2 SizeWithin(const Rect* parentRect, bool isRootCanvas) const;
    Rect RectWithin(const Rect* parentRect, bool isRootCanvas) const;
    // Returns this element's rect.
    Rect ApplyLayoutWithin(const Rect* parentRect, bool isRootCanvas);
    // SetAnchoredPosition of an element that is not a root canvas, its parent's rect known.
    void SetAnchoredPositionWithin(const Vector2& p, const Rect* parentRect);

    void Awake() override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "RectTransform"; }

private:
    Vector2 RootCanvasSize() const;   // the screen in canvas units
    Vector2 AnchorReference() const;  // the anchor point in the parent's local space (relative to its pivot)
    Vector2 AnchorReferenceWithin(const Rect* parentRect) const;
    void Reconcile() const;                    // takes over moves made on the Transform since the last apply
    void Reconcile(const Vector2& ref) const;  // the same, the anchor point known
    void ApplyLayoutAt(const Vector2& ref);
    void ApplyRootCanvasLayout();

    mutable Vector2 anchored_{};
    mutable Vector2 lastRef_{};    // the anchor point of the last apply
    mutable Vector2 lastLocal_{};  // the localPosition written then
    mutable const Transform* lastParent_ = nullptr;
    bool applied_ = false;
    bool readFromContent_ = false;  // settings came from content before the first apply
    Vector2 readLocal_{};           // the transform's localPosition when they were read
    float pressScale_ = 1;
};

inline Component* StampedOwnerOf(RectTransformSettings* settings) { return static_cast<RectTransform*>(settings); }

// The layout walk's steps, inline: they run for every element every frame.

inline Vector2 RectTransform::SizeWithin(const Rect* parentRect, bool isRootCanvas) const {
    if (isRootCanvas) return RootCanvasSize();
    const Vector2 parentSize = parentRect ? Vector2{parentRect->width, parentRect->height} : Vector2{};
    const Vector2 span = anchorMax - anchorMin;
    return Vector2{parentSize.x * span.x, parentSize.y * span.y} + sizeDelta;
}

inline Rect RectTransform::RectWithin(const Rect* parentRect, bool isRootCanvas) const {
    const Vector2 s = SizeWithin(parentRect, isRootCanvas);
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

inline Vector2 RectTransform::AnchorReferenceWithin(const Rect* pr) const {
    if (!pr) return {};
    const Vector2 t = pivot;
    const Vector2 lerp{anchorMin.x + (anchorMax.x - anchorMin.x) * t.x,
                       anchorMin.y + (anchorMax.y - anchorMin.y) * t.y};
    return Vector2{pr->x, pr->y} + Vector2{pr->width * lerp.x, pr->height * lerp.y};
}

inline void RectTransform::Reconcile(const Vector2& ref) const {
    if (!applied_) return;
    const Transform& t = transform();
    if (t.parent() != lastParent_) {
        // Re-parented: the transform kept its pose in the new parent, the anchored position follows from it.
        lastParent_ = t.parent();
        lastRef_ = ref;
        lastLocal_ = {t.localPosition.x, t.localPosition.y};
        anchored_ = lastLocal_ - ref;
        const_cast<RectTransform*>(this)->MarkChanged();
        return;
    }
    const Vector2 local{t.localPosition.x, t.localPosition.y};
    if (local == lastLocal_) return;
    anchored_ = local - lastRef_;
    lastLocal_ = local;
    const_cast<RectTransform*>(this)->MarkChanged();
}

// The anchor point does not depend on the element's own position, so it is the same before and after the
// reconcile step.
inline void RectTransform::ApplyLayoutAt(const Vector2& ref) {
    Transform& t = transform();
    Reconcile(ref);
    if (!applied_ && readFromContent_ && Vector2{t.localPosition.x, t.localPosition.y} != readLocal_) {
        // Placed after its settings were read (a template instantiated at a position): the placement wins.
        anchored_ = Vector2{t.localPosition.x, t.localPosition.y} - ref;
    }
    const Vector2 local = ref + anchored_;
    t.localPosition.x = local.x;
    t.localPosition.y = local.y;
    lastRef_ = ref;
    lastLocal_ = local;
    lastParent_ = t.parent();
    applied_ = true;
    MarkChanged();
}

inline Rect RectTransform::ApplyLayoutWithin(const Rect* parentRect, bool isRootCanvas) {
    if (isRootCanvas)
        ApplyRootCanvasLayout();
    else
        ApplyLayoutAt(AnchorReferenceWithin(parentRect));
    return RectWithin(parentRect, isRootCanvas);
}

}  // namespace engine
