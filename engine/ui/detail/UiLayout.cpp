#include "engine/ui/detail/UiLayout.h"

#include <algorithm>
#include <bit>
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
// the pointer. A root canvas without a parent depends on nothing outside its tree but the screen and, on a camera,
// that camera's pose (its transform's poseStamp) and units per pixel (the camera's zoom carries no stamp: compared by
// value, as the screen is): so when its elements' stamp group has no stamp newer than the clock's
// reading right after its last layout, and the screen and camera are as they were then, both steps are skipped, and
// the canvas's last hit test under the same pointer position stands (see TopHitAt). The group holds every element's
// transform and UI parts (rect transform, canvas, mask, canvas groups, graphics, layout groups), whose settings
// that these steps read are all stamped, as is enabling and disabling them. Changes of the tree's shape (objects,
// activation, order, components) rebuild the tree, which then is laid out anew.

// A row that stretches its children over it does not settle bit for bit after one layout: once the children have
// their new widths, its sums round anew and the widths may move by a rounding step. Such a tree is laid out every
// frame, as it always was.
bool SettlesInOneLayout(const CanvasTree& tree) {
    for (const HorizontalLayoutGroup* group : tree.layouts)
        if (group->enabled() && group->childControlWidth && group->childForceExpandWidth) return false;
    return true;
}

// The camera a canvas is placed over, if any.
const Camera* CameraOf(const Canvas& c) {
    return c.renderMode == CanvasRenderMode::ScreenSpaceCamera ? c.worldCamera.value().Get() : nullptr;
}

std::uint64_t lastLayoutVersion = 0;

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
        const Camera* camera = CameraOf(*c);
        const float unitsPerPixel = camera ? camera->unitsPerPixel() : 0;
        const bool same = tree.laidOut && tree.settles && tree.elements->stamp() <= tree.laidOutAt &&
                          tree.screen == Bits(screen) && tree.camera == camera &&
                          (!camera || (camera->transform().poseStamp() <= tree.laidOutAt &&
                                       std::bit_cast<std::uint32_t>(unitsPerPixel) ==
                                           std::bit_cast<std::uint32_t>(tree.unitsPerPixel)));
        if (same) continue;
        c->PlaceOnScreen();
        LayoutTree(tree);
        tree.laidOut = true;
        tree.settles = SettlesInOneLayout(tree);
        tree.screen = Bits(screen);
        tree.camera = camera;
        tree.unitsPerPixel = unitsPerPixel;
        tree.laidOutAt = ChangeStamps::Now();
        tree.version = ++lastLayoutVersion;
    }
}

}  // namespace engine::ui_detail
