#pragma once
// Internal to engine/ui: placing root canvases on the screen and laying out their trees.
#include <vector>

namespace engine {
class Canvas;
}

namespace engine::ui_detail {

// The root canvases of the sorted list, each placed on the screen and laid out (unless nothing they read changed
// since their last layout).
void UpdateLayoutOf(const std::vector<Canvas*>& sorted);

}  // namespace engine::ui_detail
