/*
 * Refreshes interface layout in two ways: a coroutine that rebuilds the horizontal groups twice,
 * and a task that switches the object off and on.
 */
#include "game/SharedLibrary/Generic/CommonUIBehaviour.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace kit {

engine::Ref<engine::RectTransform> CommonUIBehaviour::RectTransform() {
    return GetCachedComponentInChildren<engine::RectTransform>(true);
}

engine::Task CommonUIBehaviour::RebuildAllRects() {
    if (gameObject().activeInHierarchy()) StartCoroutine(RebuildUI());
    co_return;
}

engine::Routine CommonUIBehaviour::RebuildUI() {
    // Waiting for the end of the frame lets changes made later in this frame count when the groups
    // are collected.
    co_await engine::WaitForEndOfFrame{};
    const std::vector<engine::Ref<engine::HorizontalLayoutGroup>> groups =
        gameObject().GetComponentsInChildren<engine::HorizontalLayoutGroup>(false);
    const auto rebuild = [&] {
        for (const auto& group : groups) {
            const engine::Ref<engine::RectTransform> rect = group->GetComponent<engine::RectTransform>();
            engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
        }
    };
    rebuild();
    // A group measured in the first pass before another one changed size gets a second measurement
    // here.
    co_await engine::WaitForEndOfFrame{};
    rebuild();
}

void CommonUIBehaviour::ResetCanvas() { ResetCanvasAsync(); }

engine::Task CommonUIBehaviour::ResetCanvasAsync() {
    const engine::Ref<CommonUIBehaviour> self(this);
    gameObject().SetActive(false);
    // This wait belongs to a task, not to a routine of the component, which would stop once its
    // object is switched off.
    co_await engine::Delay{1};
    self->gameObject().SetActive(true);
}

}  // namespace kit
