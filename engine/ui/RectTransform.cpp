/*
 * Keeps an element's anchored position and its Transform's localPosition in agreement. Size and
 * rect queries climb the parents until a root canvas or a parent without a rect transform ends the
 * climb. Reading or setting the anchored position first reconciles, which takes over moves made
 * directly on the Transform; setting it then applies the layout. Each apply records the local
 * position and parent that the next reconcile compares against, and before the first apply
 * reconciling does nothing.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"
#include "engine/ui/detail/ReflectStamped.h"
#include "engine/ui/detail/UiGeometry.h"

namespace engine {

using ui_detail::ReflectStamped;

ENGINE_REGISTER_COMPONENT(RectTransform).SinglePerObject();

namespace {
Vector2 Mul(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
bool IsRootCanvas(const GameObject& go) {
    const auto c = go.GetComponent<Canvas>();
    return c && c->enabled() && c->isRootCanvas();
}
}  // namespace

Ref<RectTransform> RectTransform::parentRect() const {
    const Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : Ref<RectTransform>();
}

Ref<Canvas> RectTransform::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

// Requires a Canvas on this very object, which is why size() tests IsRootCanvas first. A scale
// factor of 2 on a 1080 x 1920 screen gives 540 x 960; a factor of zero or less gives an empty
// size.
Vector2 RectTransform::RootCanvasSize() const {
    const float s = gameObject().GetComponent<Canvas>()->scaleFactor();
    return s > 0 ? Ui::ScreenSize() / s : Vector2{};
}

// A missing parent rect counts as zero size, leaving sizeDelta alone. Under a parent 400 wide,
// anchors from 0.25 to 0.75 with a sizeDelta of 10 give a width of 210.
Vector2 RectTransform::size() const {
    if (IsRootCanvas(gameObject())) return SizeWithin(nullptr, true);
    const auto parent = parentRect();
    if (!parent) return SizeWithin(nullptr, false);
    const Rect pr = parent->rect();
    return SizeWithin(&pr, false);
}

Rect RectTransform::rect() const {
    const Vector2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vector2 RectTransform::AnchorReference() const {
    const auto parent = parentRect();
    if (!parent) return {};
    const Rect pr = parent->rect();
    return AnchorReferenceWithin(&pr);
}

void RectTransform::Reconcile() const {
    if (!applied_) return;
    if (transform().parent() != lastParent_) {
        Reconcile(AnchorReference());
        return;
    }
    Reconcile(Vector2{});  // the anchor point is only read after a re-parenting
}

// Leaves a root canvas's localPosition as it is and only records it, so the next Reconcile does
// not take it for a move.
void RectTransform::ApplyRootCanvasLayout() {
    Transform& t = transform();
    applied_ = true;
    lastParent_ = t.parent();
    lastLocal_ = {t.localPosition.x, t.localPosition.y};
    MarkChanged();
}

void RectTransform::ApplyLayout() {
    if (IsRootCanvas(gameObject())) {
        ApplyRootCanvasLayout();
        return;
    }
    ApplyLayoutAt(AnchorReference());
}

Vector2 RectTransform::anchoredPosition() const {
    Reconcile();
    return anchored_;
}

void RectTransform::SetAnchoredPosition(const Vector2& p) {
    // Must come before the assignment: a pending move of the Transform would otherwise be found by
    // the reconcile inside ApplyLayout and overwrite p.
    Reconcile();
    anchored_ = p;
    MarkChanged();
    ApplyLayout();
}

void RectTransform::SetAnchoredPositionWithin(const Vector2& p, const Rect* parentRect) {
    const Vector2 ref = AnchorReferenceWithin(parentRect);
    Reconcile(ref);
    anchored_ = p;
    MarkChanged();
    ApplyLayoutAt(ref);
}

void RectTransform::SetAnchoredPositionX(float x) { SetAnchoredPosition({x, anchoredPosition().y}); }
void RectTransform::SetAnchoredPositionY(float y) { SetAnchoredPosition({anchoredPosition().x, y}); }

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Mul(sizeDelta, pivot); }
Vector2 RectTransform::offsetMax() const { return anchoredPosition() + Mul(sizeDelta, Vector2{1, 1} - pivot); }

void RectTransform::SetOffsets(const Vector2& min, const Vector2& max) {
    // Set first, because the position depends on the new size. Offsets of 10 and -10 give a
    // sizeDelta of -20, and with a centred pivot a position of 10 - 10 = 0.
    sizeDelta = max - min;
    SetAnchoredPosition(min + Mul(sizeDelta, pivot));
}

void RectTransform::Stretch() {
    // The anchors go in before SetOffsets, which applies the layout with them.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    SetOffsets({0, 0}, {0, 0});
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const Rect r = rect();
    const Transform& t = transform();
    return {t.TransformPoint({r.x, r.y, 0}), t.TransformPoint({r.x, r.y + r.height, 0}),
            t.TransformPoint({r.x + r.width, r.y + r.height, 0}), t.TransformPoint({r.x + r.width, r.y, 0})};
}

Rect RectTransform::ScreenRect() const { return UiScreenMatrix(transform()).Bounds(rect()); }

Vector2 RectTransform::ScreenCenter() const {
    const Rect r = rect();
    return UiScreenMatrix(transform()).Apply({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
}

bool RectTransform::ContainsScreenPoint(const Vector2& screenPoint) const {
    UiAffine inv;
    // A matrix that cannot be inverted, such as one flattened to a line, contains no point.
    if (!UiScreenMatrix(transform()).Invert(&inv)) return false;
    return rect().Contains(inv.Apply(screenPoint));
}

void RectTransform::Awake() { ApplyLayout(); }

void RectTransform::Reflect(Reflector& r) {
    if (r.Reading()) MarkChanged();  // the anchored position and what the last apply wrote may change
    ReflectStamped(r, "anchorMin", anchorMin);
    ReflectStamped(r, "anchorMax", anchorMax);
    ReflectStamped(r, "pivot", pivot);
    // When writing, pending moves of the Transform are taken in first, so the stored position
    // matches the current pose.
    if (!r.Reading()) Reconcile();
    r.Field("anchoredPosition", anchored_);
    ReflectStamped(r, "sizeDelta", sizeDelta);
    // Before the first apply, the current place is remembered so that ApplyLayoutAt can tell
    // whether the object was moved after reading.
    if (r.Reading() && !applied_) {
        readFromContent_ = true;
        readLocal_ = {transform().localPosition.x, transform().localPosition.y};
    }
    // Taking the current place as the baseline keeps the reconcile in ApplyLayout from replacing
    // the value just read with an earlier move.
    if (r.Reading() && applied_) {
        // Settings changed on a live element (the level tool): the anchored position read wins.
        lastLocal_ = {transform().localPosition.x, transform().localPosition.y};
        ApplyLayout();
    }
}

}  // namespace engine
