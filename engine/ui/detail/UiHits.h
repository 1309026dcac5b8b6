#pragma once
// Internal to engine/ui: which graphics lie under a screen point, top-most first.
#include <vector>

#include "engine/ui/Ui.h"
#include "engine/ui/detail/CanvasTree.h"

namespace engine::ui_detail {

struct Hit {
    RaycastResult result;
    bool interactable;
};

// Appends the hits in one canvas's tree, in draw order (bottom first).
void HitsIn(Canvas& canvas, const CanvasTree& tree, const Vector2& screen, std::vector<Hit>& hits);
// Every hit under the point, top-most first, over the sorted canvases (or all).
std::vector<Hit> HitsAt(const Vector2& screen, const std::vector<Canvas*>& sorted);
std::vector<Hit> HitsAt(const Vector2& screen);
// The object of the top-most hit under the point (what HitsAt(screen, sorted).front() names), going down the
// sorted canvases from the top. With `keptState` (this frame's layout step went through), a root canvas without
// a parent answers from its tree's last hit when that still stands.
GameObject* TopHitAt(const Vector2& screen, const std::vector<Canvas*>& sorted, bool keptState);

}  // namespace engine::ui_detail
