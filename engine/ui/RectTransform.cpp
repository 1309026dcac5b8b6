#include "engine/ui/RectTransform.h"

#include "engine/content/Reflect.h"
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiGeometry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(RectTransform).SinglePerObject();

namespace {
Vector2 Lerp(const Vector2& a, const Vector2& b, const Vector2& t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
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

Vector2 RectTransform::size() const {
    if (IsRootCanvas(gameObject())) return SizeWithin(nullptr, true);
    const auto parent = parentRect();
    if (!parent) return SizeWithin(nullptr, false);
    const Rect pr = parent->rect();
    return SizeWithin(&pr, false);
}

Vector2 RectTransform::SizeWithin(const Rect* parentRect, bool isRootCanvas) const {
    if (isRootCanvas) {
        const float s = gameObject().GetComponent<Canvas>()->scaleFactor();
        return s > 0 ? Ui::ScreenSize() / s : Vector2{};
    }
    const Vector2 parentSize = parentRect ? Vector2{parentRect->width, parentRect->height} : Vector2{};
    return Mul(parentSize, anchorMax - anchorMin) + sizeDelta;
}

Rect RectTransform::rect() const {
    const Vector2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::RectWithin(const Rect* parentRect, bool isRootCanvas) const {
    const Vector2 s = SizeWithin(parentRect, isRootCanvas);
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vector2 RectTransform::AnchorReference() const {
    const auto parent = parentRect();
    if (!parent) return {};
    const Rect pr = parent->rect();
    return AnchorReferenceWithin(&pr);
}

Vector2 RectTransform::AnchorReferenceWithin(const Rect* pr) const {
    if (!pr) return {};
    return Vector2{pr->x, pr->y} + Mul({pr->width, pr->height}, Lerp(anchorMin, anchorMax, pivot));
}

void RectTransform::Reconcile() const {
    if (!applied_) return;
    if (transform().parent() != lastParent_) {
        Reconcile(AnchorReference());
        return;
    }
    Reconcile(Vector2{});  // the anchor point is only read after a re-parenting
}

void RectTransform::Reconcile(const Vector2& ref) const {
    if (!applied_) return;
    const Transform& t = transform();
    if (t.parent() != lastParent_) {
        // Re-parented: the transform kept its pose in the new parent, the anchored position follows from it.
        lastParent_ = t.parent();
        lastRef_ = ref;
        lastLocal_ = {t.localPosition.x, t.localPosition.y};
        anchored_ = lastLocal_ - ref;
        return;
    }
    const Vector2 local{t.localPosition.x, t.localPosition.y};
    if (local == lastLocal_) return;
    anchored_ = local - lastRef_;
    lastLocal_ = local;
}

void RectTransform::ApplyRootCanvasLayout() {
    Transform& t = transform();
    applied_ = true;
    lastParent_ = t.parent();
    lastLocal_ = {t.localPosition.x, t.localPosition.y};
}

void RectTransform::ApplyLayout() {
    if (IsRootCanvas(gameObject())) {
        ApplyRootCanvasLayout();
        return;
    }
    ApplyLayoutAt(AnchorReference());
}

Rect RectTransform::ApplyLayoutWithin(const Rect* parentRect, bool isRootCanvas) {
    if (isRootCanvas)
        ApplyRootCanvasLayout();
    else
        ApplyLayoutAt(AnchorReferenceWithin(parentRect));
    return RectWithin(parentRect, isRootCanvas);
}

// The anchor point does not depend on the element's own position, so it is the same before and after the
// reconcile step.
void RectTransform::ApplyLayoutAt(const Vector2& ref) {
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
}

Vector2 RectTransform::anchoredPosition() const {
    Reconcile();
    return anchored_;
}

void RectTransform::SetAnchoredPosition(const Vector2& p) {
    Reconcile();
    anchored_ = p;
    ApplyLayout();
}

void RectTransform::SetAnchoredPositionWithin(const Vector2& p, const Rect* parentRect) {
    const Vector2 ref = AnchorReferenceWithin(parentRect);
    Reconcile(ref);
    anchored_ = p;
    ApplyLayoutAt(ref);
}

void RectTransform::SetAnchoredPositionX(float x) { SetAnchoredPosition({x, anchoredPosition().y}); }
void RectTransform::SetAnchoredPositionY(float y) { SetAnchoredPosition({anchoredPosition().x, y}); }

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Mul(sizeDelta, pivot); }
Vector2 RectTransform::offsetMax() const { return anchoredPosition() + Mul(sizeDelta, Vector2{1, 1} - pivot); }

void RectTransform::SetOffsets(const Vector2& min, const Vector2& max) {
    sizeDelta = max - min;
    SetAnchoredPosition(min + Mul(sizeDelta, pivot));
}

void RectTransform::Stretch() {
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
    if (!UiScreenMatrix(transform()).Invert(&inv)) return false;
    return rect().Contains(inv.Apply(screenPoint));
}

void RectTransform::Awake() { ApplyLayout(); }

void RectTransform::Reflect(Reflector& r) {
    r.Field("anchorMin", anchorMin);
    r.Field("anchorMax", anchorMax);
    r.Field("pivot", pivot);
    if (!r.Reading()) Reconcile();
    r.Field("anchoredPosition", anchored_);
    r.Field("sizeDelta", sizeDelta);
    if (r.Reading() && !applied_) {
        readFromContent_ = true;
        readLocal_ = {transform().localPosition.x, transform().localPosition.y};
    }
    if (r.Reading() && applied_) {
        // Settings changed on a live element (the level tool): the anchored position read wins.
        lastLocal_ = {transform().localPosition.x, transform().localPosition.y};
        ApplyLayout();
    }
}

}  // namespace engine
