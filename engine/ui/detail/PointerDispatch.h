#pragma once
// Internal to engine/ui: the pointer's events to the handlers under it (enter, exit, down, up, click, drag).
#include <vector>

namespace engine {
class Canvas;
}

namespace engine::ui_detail {

// One frame of the pointer over the sorted canvases. `laidOut`: this frame's layout step went through, so the
// trees' kept hits may stand (see TopHitAt).
void StepPointer(const std::vector<Canvas*>& sorted, bool laidOut);
void ResetPointer();

}  // namespace engine::ui_detail
