#pragma once

namespace engine {

class RectTransform;

class LayoutRebuilder {
public:
    // Arranges the layout groups of `rect` and of everything below it now, parents first, and updates the
    // positions of the rects below it.
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    static void MarkLayoutForRebuild(RectTransform& rect) { ForceRebuildLayoutImmediate(rect); }
};

}  // namespace engine
