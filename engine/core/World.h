#pragma once
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Component;
class GameObject;
class Scene;

// The engine's bookkeeping of live components: creation batches, the Start queue, the update list and deferred
// destruction. Used by the object model and the frame loop; game code never calls it.
class World {
public:
    // While a batch is open, new components wait; closing the outermost batch runs Awake and OnEnable for
    // all of them in creation order, so a whole scene or template is created before any of its steps run.
    static void BeginCreation();
    static void EndCreation();

    static void RunStarts();
    static void RunFixedUpdates();
    static void RunUpdates();
    static void RunLateUpdates();
    static void RunDeferredDestruction();
    static void CallOnValidateAll(Scene& scene);
    static void DrawGizmos();

    static void ComponentAttached(Component& c);
    static void ActivationChanged(GameObject& go, bool nowActive);
    static void EnabledChanged(Component& c, bool nowEnabled);
    static void QueueDestroy(GameObject& go, float delay);
    static void QueueDestroy(Component& c);
    static void DestroyNow(GameObject& go);
    static void DestroyNow(Component& c);
    static void Bury(std::unique_ptr<GameObject> go);
    static void Bury(std::unique_ptr<Component> c);
    static std::size_t LiveComponentCount();

    // Which per-frame and trigger entry points a component type overrides (bits of Callback). Types that never
    // say are called for all of them; the registry tells for every registered type, so the frame loop and the
    // physics step skip the rest.
    enum Callback : unsigned {
        kUpdate = 1,
        kFixedUpdate = 2,
        kLateUpdate = 4,
        kTriggerEnter = 8,
        kTriggerStay = 16,
        kTriggerExit = 32,
        kAll = 63
    };
    static void SetCallbackMask(const std::type_info& type, unsigned mask);
    // The mask of the component's type as it was when the component awoke (every entry point before that).
    static unsigned CallbacksOf(const Component& c);
    // Counts the components ever attached: while it stands still, no object gained an entry point.
    static std::uint64_t AttachCount() { return attachCount_; }
    static void Reset();

private:
    // Moves the subtree's objects that belong to `scene` out of its list, into `taken` at their subtree index.
    static void TakeFromScene(Scene& scene, const std::vector<GameObject*>& subtree,
                              std::vector<std::unique_ptr<GameObject>>& taken);
    static inline std::uint64_t attachCount_ = 0;
};

inline unsigned World::CallbacksOf(const Component& c) { return c.callbacks_; }

// Opens a creation batch for its scope.
struct CreationBatch {
    CreationBatch() { World::BeginCreation(); }
    ~CreationBatch() { World::EndCreation(); }
    CreationBatch(const CreationBatch&) = delete;
    CreationBatch& operator=(const CreationBatch&) = delete;
};

}  // namespace engine
