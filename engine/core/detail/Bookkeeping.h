#pragma once
// Internal to engine/core: the object model's and the frame loop's side of World.
#include <memory>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class Component;
class GameObject;
class Scene;

// The engine's bookkeeping of live components: the Start queue, the update lists and deferred destruction.
class Bookkeeping {
public:
    static void RunStarts();
    static void RunFixedUpdates();
    static void RunUpdates();
    static void RunLateUpdates();
    static void RunDeferredDestruction();

    static void ComponentAttached(Component& c);
    static void ActivationChanged(GameObject& go, bool nowActive);
    static void EnabledChanged(Component& c, bool nowEnabled);
    static void QueueDestroy(GameObject& go, float delay);
    static void QueueDestroy(Component& c);
    static void DestroyNow(GameObject& go);
    static void DestroyNow(Component& c);
    static void Bury(std::unique_ptr<GameObject> go);
    static void Bury(std::unique_ptr<Component> c);
    static void Reset();

private:
    // Moves the subtree's objects that belong to `scene` out of its list, into `taken` at their subtree index.
    static void TakeFromScene(Scene& scene, const std::vector<GameObject*>& subtree,
                              std::vector<std::unique_ptr<GameObject>>& taken);
};

}  // namespace engine
