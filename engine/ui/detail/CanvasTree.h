#pragma once
// Internal to engine/ui: a canvas's elements as the UI's passes see them (its tree, flattened and kept while the
// tree keeps its shape), the canvases in drawing order, and the walk that visits a canvas's elements.
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/ComponentCast.h"
#include "engine/core/GameObject.h"
#include "engine/core/Stamp.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/detail/UiGeometry.h"

namespace engine::ui_detail {

// The canvases that draw in their own place, in draw order (sorting order, then hierarchy order), into `out`.
void SortCanvasesInto(std::vector<Canvas*>& out);
std::vector<Canvas*> SortedCanvases();

// What the groups and masks above a node pass down while walking a canvas.
struct WalkState {
    UiAffine matrix;
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    std::optional<Rect> clip;
};

// What a component is to the UI's walks, learnt once per component type: one table probe per component answers
// all of "rect transform, canvas, mask, canvas group, graphic, layout group?".
struct UiKinds {
    std::ptrdiff_t rect = cast_detail::kNone, canvas = cast_detail::kNone, mask = cast_detail::kNone,
                   group = cast_detail::kNone, graphic = cast_detail::kNone, layout = cast_detail::kNone;
};

// The reference is good until the next call.
const UiKinds& KindsOf(Component* c);

// An element's parts as GetComponent would find them (the first live one of each type), and whether it carries
// any canvas group, graphic or layout group at all.
struct UiNode {
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;
    Mask* mask = nullptr;
    bool groups = false, graphics = false, layouts = false;
};

UiNode Scan(const GameObject& go);
void ApplyGroups(const GameObject& go, WalkState& s);

// The live, active elements under a canvas in walk order (each before its children), with their parts. Made
// again whenever the tree under the canvas's root changes shape (Transform::treeStamp: objects, activation,
// sibling order, components), so the walks of a frame where it did not only read each element's own settings.
struct FlatNode {
    Transform* t;
    RectTransform* rect;
    Canvas* canvas;
    Mask* mask;
    int parent;  // index of the parent element, -1 for the canvas itself
    int end;     // one past the last element of its subtree
    // The element's canvas groups, graphics and layout groups, in component order: ranges of the tree's lists.
    int groups, groupsEnd, graphics, graphicsEnd, layouts, layoutsEnd;
};

struct CanvasTree {
    std::uint64_t canvasId = 0;
    const Transform* root = nullptr;
    std::uint64_t stamp = 0;
    std::vector<FlatNode> nodes;
    std::vector<CanvasGroup*> groups;
    std::vector<Graphic*> graphics;
    std::vector<HorizontalLayoutGroup*> layouts;
    // For a root canvas without a parent, whose elements (their transforms and UI parts) are all in its stamp
    // group: whether it was laid out since the tree was last made, and as it stood then: the change clock's
    // reading, what else the placing reads (the screen; the camera of a camera canvas, its units per pixel), and
    // whether one layout settles it (see UpdateLayoutOf); and a number that is new at every layout.
    std::unique_ptr<StampGroup> elements;
    bool laidOut = false;
    bool settles = false;
    std::uint64_t laidOutAt = 0;
    std::uint64_t screen = 0;
    const Camera* camera = nullptr;
    float unitsPerPixel = 0;
    std::uint64_t version = 0;
    // The top-most hit in this tree alone at the last hit test made in it (kept for a root canvas without a
    // parent only): it stands while the tree's version and the pointer position, bit for bit, are those it was
    // made with. A rebuild of the tree leads to a new version.
    struct LastHit {
        bool valid = false;
        std::uint64_t version = 0, position = 0;
        bool hit = false;
        Ref<GameObject> over;  // the hit's object
    } lastHit;
};

// The kept tree of a canvas, made again when its root's tree changed shape.
CanvasTree& TreeOf(Canvas& canvas);
void ApplyGroup(const CanvasGroup& g, WalkState& s);
Rect Intersect(const Rect& a, const Rect& b);
// The state at the top of a canvas that sorts on its own (groups and masks of its parents included).
WalkState StartState(Canvas& canvas);

// Two floats bit for bit.
inline std::uint64_t Bits(const Vector2& v) {
    static_assert(sizeof(Vector2) == sizeof(std::uint64_t));
    return std::bit_cast<std::uint64_t>(v);
}

// Visits every element of a canvas in draw order. `graphicFn(graphic, rectTransform, rect, state)` for each
// graphic; `enterMask` / `leaveMask` around a masked subtree. The rect of each element comes down the walk from
// its parent's (`parentRect`, none when the parent has no rect transform). Below the canvas the walk starts at,
// no element is a root canvas: that canvas is an enabled one above them all. Drawing calls out to the graphics,
// so the walk goes over the live tree, each child list copied before its visit.
template <class GraphicFn, class EnterMask, class LeaveMask>
void Walk(Transform& t, WalkState s, bool isStart, const Rect* parentRect, GraphicFn&& graphicFn, EnterMask&& enterMask,
          LeaveMask&& leaveMask) {
    GameObject& go = t.gameObject();
    if (!go.IsAlive() || !go.activeSelf()) return;
    const UiNode n = Scan(go);
    RectTransform* rt = n.rect;
    Rect rect{};
    if (!isStart) {
        if (n.canvas && n.canvas->enabled() && n.canvas->overrideSorting) return;  // drawn on its own
        s.matrix = s.matrix * UiElementMatrix(t, rt);
        if (rt) rect = rt->RectWithin(parentRect, false);
    } else if (rt) {
        rect = rt->rect();
    }
    if (n.groups) ApplyGroups(go, s);
    const Mask* mask = n.mask;
    const bool masking = mask && mask->enabled() && rt;
    if (n.graphics && rt) {
        const auto& comps = go.components();
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (!c->IsAlive()) continue;
            Graphic* g = cast_detail::Apply<Graphic>(c, KindsOf(c).graphic);
            if (!g || !g->enabled()) continue;
            if (masking && !mask->showMaskGraphic) continue;
            graphicFn(*g, *rt, rect, s);
        }
    }
    if (masking) {
        const Rect r = s.matrix.Bounds(rect);
        s.clip = s.clip ? Intersect(*s.clip, r) : r;
        enterMask(*s.clip);
    }
    const Rect* childParent = rt ? &rect : nullptr;
    const std::vector<Transform*> children = t.children();
    for (Transform* child : children) Walk(*child, s, false, childParent, graphicFn, enterMask, leaveMask);
    if (masking) leaveMask();
}

}  // namespace engine::ui_detail
