#include "engine/ui/detail/UiLayout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Stamp.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "engine/ui/detail/CanvasTree.h"

namespace engine::ui_detail {

namespace {

// Lays out a canvas's tree from the top: each element's rect is worked out once and handed to its children.
void LayoutTree(const CanvasTree& tree) {
    static std::vector<Rect> rects;
    const auto& nodes = tree.nodes;
    rects.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const FlatNode& n = nodes[i];
        const bool parentHasRect = n.parent >= 0 && nodes[static_cast<std::size_t>(n.parent)].rect;
        const Rect* parentRect = parentHasRect ? &rects[static_cast<std::size_t>(n.parent)] : nullptr;
        if (!n.rect) continue;  // a layout group without a rect transform arranges nothing
        rects[i] = n.rect->ApplyLayoutWithin(parentRect, i == 0);
        // Groups arrange their children's rects, never their own.
        for (int g = n.layouts; g < n.layoutsEnd; ++g) {
            HorizontalLayoutGroup& group = *tree.layouts[static_cast<std::size_t>(g)];
            if (group.enabled()) group.SetLayoutHorizontalWithin(rects[i]);
        }
    }
}

// ---- skipping work when nothing changed ----------------------------------------------------------------------
// Placing a root canvas and laying out its tree give the same result when run again on their own result (but for
// rows that stretch their children, see SettlesInOneLayout), and the hit tests are a function of the same state and
// the pointer. So for a root canvas without a parent the UI notes what these read as it stood after the last
// layout: the change stamps of every element's transform and rect transform (their pose, and the rect transforms'
// own state) by the clock's reading then, and bit for bit the rest (the screen and what the scale factor comes
// from, the camera of a camera canvas, the rect transform settings, and the settings of its graphics, groups,
// masks, nested canvases and layout groups). When no stamp is newer and the rest reads the same again, both steps
// are skipped, and the canvas's last hit test under the same pointer position stands (see TopHitAt).
// Changes of the tree's shape (objects, activation, order, components) rebuild the tree and drop its state.

constexpr std::uint64_t Flags(bool a, bool b, bool c = false, bool d = false, bool e = false, bool f = false) {
    return std::uint64_t{a} | std::uint64_t{b} << 1 | std::uint64_t{c} << 2 | std::uint64_t{d} << 3 |
           std::uint64_t{e} << 4 | std::uint64_t{f} << 5;
}

// Hands the state words of a parentless root canvas to `put` in a fixed order, stopping at the first false. How
// many there are depends on the tree's lists alone (its elements and their parts), so a tree that was not rebuilt
// gives as many as it did when they were kept.
// The elements' transforms and their rect transforms' own state are left to their stamps (see NewestStamp).
template <class Put>
bool PutCanvasState(const Canvas& canvas, const CanvasTree& tree, const Vector2& screen, Put&& put) {
    const bool onCamera = canvas.renderMode == CanvasRenderMode::ScreenSpaceCamera && canvas.worldCamera;
    Vector2 cam{}, upp{};
    if (onCamera) {
        const Vector3 p = canvas.worldCamera->transform().position();
        cam = {p.x, p.y};
        upp = {canvas.worldCamera->unitsPerPixel(), 1};
    }
    // The scale factor's inputs rather than the scale itself: cheaper to read, and no less strict.
    if (!put(screen) || !put(canvas.referenceResolution) || !put(Vector2{canvas.matchWidthOrHeight, 0}) || !put(cam) ||
        !put(upp))
        return false;
    for (const FlatNode& n : tree.nodes)
        if (n.rect && !n.rect->PutLayoutSettings(put)) return false;
    for (const Mask* mask : tree.masks)
        if (!put(Flags(mask->enabled(), mask->showMaskGraphic))) return false;
    for (const Canvas* nested : tree.canvases)
        if (!put(Flags(nested->enabled(), nested->overrideSorting))) return false;
    for (const Graphic* graphic : tree.graphics)
        if (!put(Flags(graphic->enabled(), graphic->raycastTarget))) return false;
    for (const CanvasGroup* group : tree.groups)
        if (!put(Flags(group->enabled(), group->interactable, group->blocksRaycasts, group->ignoreParentGroups)))
            return false;
    for (const HorizontalLayoutGroup* group : tree.layouts) {
        const std::uint64_t flags =
            Flags(group->enabled(), group->reverseArrangement, group->childControlWidth, group->childControlHeight,
                  group->childForceExpandWidth, group->childForceExpandHeight);
        if (!put(flags | static_cast<std::uint64_t>(static_cast<std::uint32_t>(group->childAlignment)) << 32) ||
            !put(Vector2{group->padding.left, group->padding.right}) ||
            !put(Vector2{group->padding.top, group->padding.bottom}) || !put(Vector2{group->spacing, 0}))
            return false;
    }
    return true;
}

// Reads the words against the kept ones (as many as were kept, see PutCanvasState), gathering the differences
// without a branch per word: nearly always there are none.
struct StateCheck {
    const std::uint64_t* at;
    std::uint64_t diff = 0;
    bool operator()(std::uint64_t w) {
        diff |= *at++ ^ w;
        return true;
    }
    bool operator()(const Vector2& v) { return (*this)(Bits(v)); }
};

// Writes the words over the kept ones of a tree that was not rebuilt (as many, see PutCanvasState)...
struct StateWrite {
    std::uint64_t* at;
    bool operator()(std::uint64_t w) {
        *at++ = w;
        return true;
    }
    bool operator()(const Vector2& v) { return (*this)(Bits(v)); }
};

// ... or appends them, after a rebuild.
struct StateRecord {
    std::vector<std::uint64_t>* out;
    bool operator()(std::uint64_t w) {
        out->push_back(w);
        return true;
    }
    bool operator()(const Vector2& v) { return (*this)(Bits(v)); }
};

// The newest change stamp of the elements' transforms and rect transforms. The canvas has no parent, so their
// transforms' poses depend on nothing else.
std::uint64_t NewestStamp(const CanvasTree& tree) {
    std::uint64_t newest = 0;
    for (const FlatNode& n : tree.nodes) {
        newest = std::max(newest, n.t->changeStamp());
        if (n.rect) newest = std::max(newest, n.rect->changeStamp());
    }
    return newest;
}

std::uint64_t lastStateVersion = 0;

// A row that stretches its children over it does not settle bit for bit after one layout: once the children have
// their new widths, its sums round anew and the widths may move by a rounding step. Such a tree is laid out every
// frame, as it always was.
bool SettlesInOneLayout(const CanvasTree& tree) {
    for (const HorizontalLayoutGroup* group : tree.layouts)
        if (group->enabled() && group->childControlWidth && group->childForceExpandWidth) return false;
    return true;
}

}  // namespace

void UpdateLayoutOf(const std::vector<Canvas*>& sorted) {
    const Vector2 screen = Ui::ScreenSize();
    for (Canvas* c : sorted) {
        if (c->transform().parent()) {
            if (!c->isRootCanvas()) continue;  // its elements are in the tree of the root canvas it sits in
            c->PlaceOnScreen();
            LayoutTree(TreeOf(*c));
            continue;
        }
        CanvasTree& tree = TreeOf(*c);
        bool same = !tree.state.empty() && SettlesInOneLayout(tree) && NewestStamp(tree) <= tree.laidOutAt;
        if (same) {
            StateCheck check{tree.state.data()};
            PutCanvasState(*c, tree, screen, check);
            same = check.diff == 0 && check.at == tree.state.data() + tree.state.size();
        }
        if (!same) {
            c->PlaceOnScreen();
            LayoutTree(tree);
            if (tree.state.empty()) {
                PutCanvasState(*c, tree, screen, StateRecord{&tree.state});
            } else {
                PutCanvasState(*c, tree, screen, StateWrite{tree.state.data()});
            }
            tree.laidOutAt = ChangeStamps::Now();
            tree.version = ++lastStateVersion;
        }
    }
}

}  // namespace engine::ui_detail
