/*
 * Works out the combined effect of canvas groups on an object by walking from it up through its
 * parents, so nothing is cached and changes show on the next call.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/ui/detail/ReflectStamped.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(CanvasGroup);

void CanvasGroup::Reflect(Reflector& r) {
    r.Field("alpha", alpha);
    ui_detail::ReflectStamped(r, "interactable", interactable);
    ui_detail::ReflectStamped(r, "blocksRaycasts", blocksRaycasts);
    ui_detail::ReflectStamped(r, "ignoreParentGroups", ignoreParentGroups);
}

CanvasGroup::Effect CanvasGroup::For(const GameObject& go) {
    Effect e;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& g : t->gameObject().GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // Alphas multiply, so nested groups of 0.5 and 0.4 contribute 0.2, while one false
            // flag anywhere on the path wins.
            e.alpha *= g->alpha;
            e.interactable = e.interactable && g->interactable;
            e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
            stop = stop || g->ignoreParentGroups;
        }
        // Tested after the inner loop, so every enabled group on this object still counts before
        // the parents are cut off.
        if (stop) break;
    }
    return e;
}

}  // namespace engine
