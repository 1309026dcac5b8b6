#include "engine/ui/detail/UiHits.h"

#include <algorithm>

namespace engine::ui_detail {

namespace {

// Walk over a canvas's flat tree: the same visit as Walk, for hit tests (nothing is called out to but the
// graphics' hit checks, so the cached tree cannot change under it).
// Which subtrees of a canvas's tree can take a hit now, worked out from the leaves up in one pass: a subtree
// without an enabled raycast target takes none, and below a canvas group that blocks no raycasts nothing
// does unless a group further down ignores its parents. The hit walk skips the rest, with the same hits.
struct HitReach {
    std::vector<unsigned char> target;      // the element or one below it has an enabled raycast target
    std::vector<unsigned char> resetBelow;  // an element below it has an enabled group that ignores its parents
    void Compute(const CanvasTree& tree) {
        const auto& nodes = tree.nodes;
        target.assign(nodes.size(), 0);
        resetBelow.assign(nodes.size(), 0);
        std::vector<unsigned char>& reset = scratch;
        reset.assign(nodes.size(), 0);  // the element or one below it has one
        for (std::size_t k = nodes.size(); k-- > 0;) {
            const FlatNode& n = nodes[k];
            for (int g = n.graphics; g < n.graphicsEnd && !target[k]; ++g) {
                const Graphic& graphic = *tree.graphics[static_cast<std::size_t>(g)];
                if (graphic.enabled() && graphic.raycastTarget) target[k] = 1;
            }
            reset[k] = resetBelow[k];
            for (int g = n.groups; g < n.groupsEnd; ++g) {
                const CanvasGroup& group = *tree.groups[static_cast<std::size_t>(g)];
                if (group.enabled() && group.ignoreParentGroups) reset[k] = 1;
            }
            if (n.parent >= 0) {
                const auto up = static_cast<std::size_t>(n.parent);
                target[up] = target[up] | target[k];
                resetBelow[up] = resetBelow[up] | reset[k];
            }
        }
    }
    std::vector<unsigned char> scratch;
};

template <class GraphicFn>
void WalkFlat(const CanvasTree& tree, const HitReach& reach, int i, WalkState s, const Rect* parentRect,
              GraphicFn&& graphicFn) {
    if (!reach.target[static_cast<std::size_t>(i)]) return;  // nothing below can be hit
    const FlatNode& n = tree.nodes[static_cast<std::size_t>(i)];
    RectTransform* rt = n.rect;
    Rect rect{};
    if (i > 0) {
        if (n.canvas && n.canvas->enabled() && n.canvas->overrideSorting) return;  // drawn on its own
        s.matrix = s.matrix * UiElementMatrix(*n.t, rt);
        if (rt) rect = rt->RectWithin(parentRect, false);
    } else if (rt) {
        rect = rt->rect();
    }
    for (int g = n.groups; g < n.groupsEnd; ++g) {
        const CanvasGroup& group = *tree.groups[static_cast<std::size_t>(g)];
        if (group.enabled()) ApplyGroup(group, s);
    }
    const Mask* mask = n.mask;
    const bool masking = mask && mask->enabled() && rt;
    if (rt) {
        for (int g = n.graphics; g < n.graphicsEnd; ++g) {
            Graphic& graphic = *tree.graphics[static_cast<std::size_t>(g)];
            if (!graphic.enabled()) continue;
            if (masking && !mask->showMaskGraphic) continue;
            graphicFn(graphic, *rt, rect, s);
        }
    }
    if (masking) {
        const Rect r = s.matrix.Bounds(rect);
        s.clip = s.clip ? Intersect(*s.clip, r) : r;
    }
    if (!s.blocksRaycasts && !reach.resetBelow[static_cast<std::size_t>(i)]) return;  // nothing below takes hits
    const Rect* childParent = rt ? &rect : nullptr;
    for (int c = i + 1; c < n.end; c = tree.nodes[static_cast<std::size_t>(c)].end)
        WalkFlat(tree, reach, c, s, childParent, graphicFn);
}

}  // namespace

void HitsIn(Canvas& canvas, const CanvasTree& tree, const Vector2& screen, std::vector<Hit>& hits) {
    static HitReach reach;
    if (tree.nodes.empty()) return;
    reach.Compute(tree);
    if (!reach.target[0]) return;
    WalkFlat(tree, reach, 0, StartState(canvas), nullptr,
             [&](Graphic& g, RectTransform&, const Rect& r, const WalkState& s) {
                 if (!g.raycastTarget || !s.blocksRaycasts) return;
                 if (s.clip && !s.clip->Contains(screen)) return;
                 UiAffine inv;
                 if (!s.matrix.Invert(&inv)) return;
                 const Vector2 local = inv.Apply(screen);
                 if (r.width <= 0 || r.height <= 0 || !r.Contains(local) || !g.HitsLocalPoint(local)) return;
                 hits.push_back({{Ref<GameObject>(g.gameObject()), Ref<Graphic>(g), Ref<Canvas>(&canvas), screen},
                                 s.interactable});
             });
}

std::vector<Hit> HitsAt(const Vector2& screen, const std::vector<Canvas*>& sorted) {
    std::vector<Hit> hits;  // in draw order, bottom first
    for (Canvas* canvas : sorted) HitsIn(*canvas, TreeOf(*canvas), screen, hits);
    std::reverse(hits.begin(), hits.end());
    return hits;
}

std::vector<Hit> HitsAt(const Vector2& screen) { return HitsAt(screen, SortedCanvases()); }

GameObject* TopHitAt(const Vector2& screen, const std::vector<Canvas*>& sorted, bool keptState) {
    static std::vector<Hit> hits;
    const std::uint64_t position = Bits(screen);
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        Canvas& canvas = **it;
        CanvasTree& tree = TreeOf(canvas);
        const bool kept = keptState && !canvas.transform().parent() && tree.laidOut;
        CanvasTree::LastHit& last = tree.lastHit;
        if (kept && last.valid && last.version == tree.version && last.position == position) {
            if (!last.hit) continue;
            if (GameObject* over = last.over.Get()) return over;
            // (its object is gone, which a new version would have said: look again)
        }
        hits.clear();
        HitsIn(canvas, tree, screen, hits);
        if (hits.empty()) {
            if (kept) last = {true, tree.version, position, false, {}};
            continue;
        }
        GameObject* over = hits.back().result.gameObject.Get();
        if (kept) last = {true, tree.version, position, true, Ref<GameObject>(over)};
        return over;
    }
    return nullptr;
}

}  // namespace engine::ui_detail
