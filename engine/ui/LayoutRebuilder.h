#pragma once
#include <cstdint>

namespace engine {

class RectTransform;

class LayoutRebuilder {
public:
    // Arranges the layout groups of `rect` and of everything below it now, parents first, and updates the
    // positions of the rects below it.
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    static void MarkLayoutForRebuild(RectTransform& rect) { ForceRebuildLayoutImmediate(rect); }
    // Forced rebuilds so far, and the rect of the latest (tests follow when a rebuild ran).
    static std::uint64_t ForcedRebuildCount() { return forced_; }
    static const RectTransform* LastForcedRebuild() { return last_; }

private:
    static inline std::uint64_t forced_ = 0;
    static inline const RectTransform* last_ = nullptr;
};

}  // namespace engine
