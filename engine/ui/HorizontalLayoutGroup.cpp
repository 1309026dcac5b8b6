/*
 * Places the active children of one rectangle side by side by writing their anchors, sizes and
 * positions. Both public entry points lead to Arrange: a null rect makes sizes and anchor points
 * come from walks up the parents, while a given rect supplies them directly. Arrange collects the
 * children, measures them all, shares out the free width and then places them from left to right.
 */
#include "engine/ui/HorizontalLayoutGroup.h"

#include <algorithm>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/detail/ReflectStamped.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(HorizontalLayoutGroup);

void RectOffset::Reflect(Reflector& r) {
    r.Field("left", left);
    r.Field("right", right);
    r.Field("top", top);
    r.Field("bottom", bottom);
}

namespace {
// Reads the anchor as a cell of a grid three wide: value 5 gives column 2, so 1.0 across, and row
// 1, so 0.5 down.
float AlignX(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
float AlignFromTop(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }
}  // namespace

void HorizontalLayoutGroup::SetLayoutHorizontal() { Arrange(nullptr); }
void HorizontalLayoutGroup::SetLayoutHorizontalWithin(const Rect& ownRect) { Arrange(&ownRect); }

// With the own rect known, the children's sizes and anchor points follow from it directly (a child inside a
// canvas is never a root canvas).
void HorizontalLayoutGroup::Arrange(const Rect* ownRect) {
    const auto self = GetComponent<RectTransform>();
    if (!self) return;
    // Reused from call to call (arranging starts no other arrangement): no allocation per frame.
    static std::vector<RectTransform*> row;
    row.clear();
    for (Transform* child : transform().children()) {
        if (!child->IsAlive() || !child->gameObject().activeSelf()) continue;
        if (auto rt = child->gameObject().GetComponent<RectTransform>()) row.push_back(rt.Get());
    }
    // From here on the row has at least one child, so the division by n below is defined.
    if (row.empty()) return;
    if (reverseArrangement) std::reverse(row.begin(), row.end());

    const Vector2 size = ownRect ? Vector2{ownRect->width, ownRect->height} : self->size();
    const RectOffset& pad = padding;
    const float innerW = std::max(0.f, size.x - pad.left - pad.right);
    const float innerH = std::max(0.f, size.y - pad.top - pad.bottom);
    const float n = static_cast<float>(row.size());
    const float gaps = spacing * (n - 1);

    static std::vector<Vector2> own;
    own.clear();
    float sumW = 0;
    // Sizes are measured under the anchors the children still have, before the placing loop
    // replaces those anchors.
    for (RectTransform* rt : row) {
        own.push_back(ownRect ? rt->SizeWithin(ownRect, false) : rt->size());
        sumW += own.back().x;
    }
    // With an inner width of 400, two children of 100 and spacing 20, extra is 180 and grow 90,
    // giving slots of 190. A row that is too wide has negative extra: nothing shrinks, and it
    // starts at the left padding and runs over on the right.
    const float extra = innerW - sumW - gaps;
    const float grow = childForceExpandWidth && extra > 0 ? extra / n : 0;
    float used = gaps;
    for (const Vector2& s : own) used += s.x + grow;

    const float ax = AlignX(childAlignment), ay = AlignFromTop(childAlignment);
    float x = pad.left + std::max(0.f, innerW - used) * ax;
    for (std::size_t i = 0; i < row.size(); ++i) {
        RectTransform& rt = *row[i];
        const float slot = own[i].x + grow;
        const float w = childControlWidth ? slot : own[i].x;
        const float h = childControlHeight && childForceExpandHeight ? innerH : own[i].y;
        const float left = x + (slot - w) * ax;
        const float top = pad.top + (innerH - h) * ay;
        // With both anchors on one point, sizeDelta is the whole size. The anchors must be set
        // before the position, whose anchor point is computed from them.
        rt.anchorMin = {0, 1};
        rt.anchorMax = {0, 1};
        rt.sizeDelta = {w, h};
        const Vector2 at{left + w * rt.pivot.x, -(top + h * (1 - rt.pivot.y))};
        if (ownRect)
            rt.SetAnchoredPositionWithin(at, ownRect);
        else
            rt.SetAnchoredPosition(at);
        x += slot + spacing;
    }
}

void HorizontalLayoutGroup::Reflect(Reflector& r) {
    using ui_detail::ReflectStamped;
    ReflectStamped(r, "padding", padding);
    ReflectStamped(r, "spacing", spacing);
    ReflectStamped(r, "childAlignment", childAlignment);
    ReflectStamped(r, "reverseArrangement", reverseArrangement);
    ReflectStamped(r, "childControlWidth", childControlWidth);
    ReflectStamped(r, "childControlHeight", childControlHeight);
    ReflectStamped(r, "childForceExpandWidth", childForceExpandWidth);
    ReflectStamped(r, "childForceExpandHeight", childForceExpandHeight);
}

}  // namespace engine
