#pragma once
#include "engine/routines/Routine.h"
#include "engine/routines/Task.h"
#include "game/SharedLibrary/Generic/CommonBehaviour.h"

namespace engine {
class RectTransform;
}

namespace kit {

// A CommonBehaviour for interface objects: its rect transform through the cache, a two-pass layout rebuild and
// a canvas reset.
class CommonUIBehaviour : public CommonBehaviour {
public:
    // Switches the object off, and on again after a 1 ms real-time delay (fire and forget).
    void ResetCanvas();

protected:
    engine::Ref<engine::RectTransform> RectTransform();
    // On an object active in the hierarchy, starts the rebuild routine owned by this component: the layout
    // groups of the object and its active descendants are rebuilt at the end of this frame and again, the same
    // groups, at the end of the next. The task is complete when the call returns.
    engine::Task RebuildAllRects();

private:
    engine::Routine RebuildUI();
    engine::Task ResetCanvasAsync();
};

}  // namespace kit
