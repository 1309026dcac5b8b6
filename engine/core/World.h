#pragma once
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "engine/core/Component.h"

namespace engine {

class Scene;

// What the object model offers the engine's other modules: creation batches, the level tool's passes, and which
// entry points a component type overrides. Its bookkeeping of live components (the Start queue, the update
// lists, deferred destruction) is core's own (core/detail/Bookkeeping.h).
class World {
public:
    // While a batch is open, new components wait; closing the outermost batch runs Awake and OnEnable for
    // all of them in creation order, so a whole scene or template is created before any of its steps run.
    static void BeginCreation();
    static void EndCreation();

    static void CallOnValidateAll(Scene& scene);
    static void DrawGizmos();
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

private:
    friend class Bookkeeping;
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
