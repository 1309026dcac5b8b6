/*
 * Rebuilds a subtree's layout at once by a depth-first walk, counting each forced call and
 * remembering its rect.
 */
#include "engine/ui/LayoutRebuilder.h"
#include "engine/core/GameObject.h"

#include "engine/core/Component.h"  // first: completes the object model before the headers below

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// A parent is finished before its children are visited. The groups run ahead of the recursion, so
// nested groups measure themselves with the sizes just assigned to them.
void Rebuild(Transform& t) {
    GameObject& go = t.gameObject();
    if (!go.IsAlive()) return;
    if (auto c = go.GetComponent<Canvas>(); c && c->enabled() && c->isRootCanvas()) c->PlaceOnScreen();
    if (auto rt = go.GetComponent<RectTransform>()) rt->ApplyLayout();
    for (const auto& g : go.GetComponents<HorizontalLayoutGroup>())
        if (g->enabled()) g->SetLayoutHorizontal();
    for (Transform* child : t.children()) Rebuild(*child);
}
}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    ++forced_;
    last_ = &rect;
    Rebuild(rect.transform());
}

}  // namespace engine
