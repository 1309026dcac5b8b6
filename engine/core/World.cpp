#include "engine/core/World.h"

#include "engine/core/detail/Bookkeeping.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>

#include "engine/base/Guard.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/routines/Invoker.h"
#include "engine/routines/Routine.h"

namespace engine {
// Friend access helpers.
struct ComponentAccess {
    static bool& awoken(Component& c) { return c.awoken_; }
    static bool& started(Component& c) { return c.started_; }
    static bool& destroying(Component& c) { return c.destroying_; }
    static bool callable(const Component& c) { return c.callable_; }
    // Sets the flag from the four things it stands for; called at every change of any of them.
    static void Recheck(Component& c) {
        c.callable_ = c.IsAlive() && c.started_ && c.enabled_ && c.gameObject().activeInHierarchy();
    }
    static unsigned char& callbacks(Component& c) { return c.callbacks_; }
    static std::uint32_t& liveSlot(Component& c) { return c.liveSlot_; }
    static constexpr std::uint32_t kNoSlot = Component::kNoSlot;
};

namespace {
struct State {
    int batchDepth = 0;
    std::vector<Component*> pendingCreation;  // attached inside a batch, not yet awoken
    std::vector<Component*> startQueue;
    // Every awoken component, in creation order; a destroyed one leaves a null in its slot (so the memory freed
    // at the end of the frame is never reached through the list) until the list is compacted.
    std::vector<Component*> live;
    std::size_t liveHoles = 0;
    std::vector<Component*> updates, fixedUpdates, lateUpdates;  // the subsets that override those entry points
    std::unordered_map<std::type_index, unsigned> masks;
    // masks looked up by the type's type_info object, quicker than by its name; cleared when a mask is set
    std::unordered_map<const std::type_info*, unsigned> masksSeen;
    struct Timed {
        GameObject* go;
        LifeToken life;
        double due;
    };
    std::vector<Timed> destroyObjects;
    std::vector<std::pair<Component*, LifeToken>> destroyComponents;
    std::vector<std::unique_ptr<GameObject>> graveObjects;
    std::vector<std::unique_ptr<Component>> graveComponents;
    bool liveDirty = false;
    std::uint64_t resets = 0;
};
[[gnu::noinline]] State FreshState() {
    State fresh;
    fresh.masks[std::type_index(typeid(Transform))] = 0;  // built in, never registered: it overrides none
    return fresh;
}
// Small enough to inline into the per-frame passes; the first call builds the state.
inline State& S() {
    static State s = FreshState();
    return s;
}

bool Alive(const Component* c) { return c->IsAlive(); }

void QueueStart(Component& c) {
    if (c.HasStarted()) return;
    S().startQueue.push_back(&c);
}

void AwakeAndEnable(Component& c);

unsigned MaskOf(const Component& c) {
    State& s = S();
    const std::type_info& type = typeid(c);
    if (auto seen = s.masksSeen.find(&type); seen != s.masksSeen.end()) return seen->second;
    auto it = s.masks.find(std::type_index(type));
    const unsigned mask = it == s.masks.end() ? World::kAll : it->second;
    s.masksSeen.emplace(&type, mask);
    return mask;
}

// How far ahead the update passes fetch what a call reads of its component (its first lines) and its transform,
// and from how long a list: a shorter one stays in the nearest caches from pass to pass.
constexpr std::size_t kFetchAhead = 8;
constexpr std::size_t kPoseAhead = 4;
constexpr std::size_t kFetchFrom = 256;

template <class Fn>
void ForLive(std::vector<Component*>& live, Fn&& fn) {
    // Index loop over a growing vector: components created during the pass are appended and skipped
    // (their Start comes first, next frame), and dead ones are skipped. Only a reset shrinks the list
    // during a pass; it ends the pass.
    //
    // A call reads its component's first lines and its transform's pose, lines that a long list no longer holds
    // in the nearest caches by the next pass: they are fetched a few components ahead (the transform's once the
    // component's first line, which holds the pointer to it, has had time to arrive), so that their misses overlap
    // instead of each call waiting for its own.
    const std::size_t n = live.size();
    const std::uint64_t& resets = S().resets;
    const std::uint64_t pass = resets;
    auto call = [&](std::size_t i) {  // false once a reset ended the pass
        Component* c = live[i];
        if (!ComponentAccess::callable(*c)) return true;
        fn(*c);
        return resets == pass;
    };
    std::size_t i = 0;
    if (n >= kFetchFrom)
        for (; i + kFetchAhead < n; ++i) {
            const char* first = reinterpret_cast<const char*>(live[i + kFetchAhead]);
            __builtin_prefetch(first);
            __builtin_prefetch(first + 64);
            __builtin_prefetch(first + 128);
            __builtin_prefetch(static_cast<const TransformPose*>(&live[i + kPoseAhead]->transform()));
            if (!call(i)) return;
        }
    for (; i < n; ++i)
        if (!call(i)) return;
}
}  // namespace

namespace {
void AddLive(Component& c) {
    ComponentAccess::liveSlot(c) = static_cast<std::uint32_t>(S().live.size());
    S().live.push_back(&c);
}
// Called as a component dies. A slot from before a reset names nothing in the new list (checked rather than
// cleared by the reset, which must not read components whose memory may be gone by then).
void RemoveLive(Component& c) {
    std::uint32_t& slot = ComponentAccess::liveSlot(c);
    if (slot == ComponentAccess::kNoSlot) return;
    auto& live = S().live;
    if (slot < live.size() && live[slot] == &c) {
        live[slot] = nullptr;
        ++S().liveHoles;
    }
    slot = ComponentAccess::kNoSlot;
}
// Drops the holes once they make up half the list.
void CompactLive() {
    State& s = S();
    if (s.liveHoles * 2 < s.live.size()) return;
    std::erase(s.live, nullptr);
    for (std::size_t i = 0; i < s.live.size(); ++i)
        ComponentAccess::liveSlot(*s.live[i]) = static_cast<std::uint32_t>(i);
    s.liveHoles = 0;
}
}  // namespace

namespace {
void AwakeAndEnable(Component& c) {
    if (!Alive(&c) || !c.gameObject().activeInHierarchy()) return;
    if (!ComponentAccess::awoken(c)) {
        ComponentAccess::awoken(c) = true;
        AddLive(c);
        const unsigned mask = MaskOf(c);
        ComponentAccess::callbacks(c) = static_cast<unsigned char>(mask);
        State& s = S();
        if (mask & World::kUpdate) s.updates.push_back(&c);
        if (mask & World::kFixedUpdate) s.fixedUpdates.push_back(&c);
        if (mask & World::kLateUpdate) s.lateUpdates.push_back(&c);
        Guarded(c, "Awake", [&] { c.Awake(); });
    }
    if (Alive(&c) && c.enabled() && c.gameObject().activeInHierarchy()) {
        Guarded(c, "OnEnable", [&] { c.OnEnable(); });
        QueueStart(c);
    }
}
}  // namespace

void World::BeginCreation() { ++S().batchDepth; }

void World::EndCreation() {
    if (--S().batchDepth > 0) return;
    auto pending = std::move(S().pendingCreation);
    S().pendingCreation.clear();
    for (Component* c : pending) AwakeAndEnable(*c);
}

void Bookkeeping::ComponentAttached(Component& c) {
    ++World::attachCount_;
    if (S().batchDepth > 0) {
        S().pendingCreation.push_back(&c);
        return;
    }
    AwakeAndEnable(c);
}

void Bookkeeping::ActivationChanged(GameObject& go, bool nowActive) {
    // Called for each object whose activeInHierarchy flipped, parents before children.
    for (const auto& up : go.components()) ComponentAccess::Recheck(*up);
    for (const auto& up : go.components()) {
        Component& c = *up;
        if (!Alive(&c)) continue;
        if (nowActive) {
            if (!ComponentAccess::awoken(c) && S().batchDepth > 0) continue;  // the batch will awaken it
            AwakeAndEnable(c);
        } else if (ComponentAccess::awoken(c)) {
            if (c.enabled()) Guarded(c, "OnDisable", [&] { c.OnDisable(); });
            Routines::StopAll(&c);
        }
    }
}

void Bookkeeping::EnabledChanged(Component& c, bool nowEnabled) {
    ComponentAccess::Recheck(c);
    if (!c.gameObject().activeInHierarchy() || !ComponentAccess::awoken(c)) {
        if (nowEnabled && S().batchDepth == 0 && c.gameObject().activeInHierarchy()) AwakeAndEnable(c);
        return;
    }
    if (nowEnabled) {
        Guarded(c, "OnEnable", [&] { c.OnEnable(); });
        QueueStart(c);
    } else {
        Guarded(c, "OnDisable", [&] { c.OnDisable(); });
    }
}

void Bookkeeping::RunStarts() {
    auto queue = std::move(S().startQueue);
    S().startQueue.clear();
    for (Component* c : queue) {
        if (!Alive(c) || c->HasStarted()) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
        ComponentAccess::started(*c) = true;
        ComponentAccess::Recheck(*c);
        Guarded(*c, "Start", [&] { c->Start(); });
    }
}

void Bookkeeping::RunFixedUpdates() {
    ForLive(S().fixedUpdates, [](Component& c) { Guarded(c, "FixedUpdate", [&] { c.FixedUpdate(); }); });
}
void Bookkeeping::RunUpdates() {
    ForLive(S().updates, [](Component& c) { Guarded(c, "Update", [&] { c.Update(); }); });
}
void Bookkeeping::RunLateUpdates() {
    ForLive(S().lateUpdates, [](Component& c) { Guarded(c, "LateUpdate", [&] { c.LateUpdate(); }); });
}

void World::DrawGizmos() {
    auto& live = S().live;
    for (std::size_t i = 0; i < live.size(); ++i) {
        Component* c = live[i];
        if (c && Alive(c) && c->isActiveAndEnabled()) Guarded(*c, "OnDrawGizmos", [&] { c->OnDrawGizmos(); });
    }
}

void World::CallOnValidateAll(Scene& scene) {
    for (const auto& go : scene.objects())
        for (const auto& c : go->components())
            if (Alive(c.get())) Guarded(*c, "OnValidate", [&] { c->OnValidate(); });
}

void Bookkeeping::QueueDestroy(GameObject& go, float delay) {
    if (!go.IsAlive()) return;
    if (delay <= 0) go.pendingDestroy_ = true;
    S().destroyObjects.push_back({&go, go.life(), Time::timeAsDouble() + std::max(0.f, delay)});
}

void Bookkeeping::QueueDestroy(Component& c) {
    if (!c.IsAlive()) return;
    S().destroyComponents.emplace_back(&c, c.life());
}

namespace {
void TearDownComponent(Component& c) {
    if (ComponentAccess::destroying(c)) return;
    ComponentAccess::destroying(c) = true;
    if (ComponentAccess::awoken(c)) {
        if (c.enabled() && c.gameObject().activeInHierarchy()) Guarded(c, "OnDisable", [&] { c.OnDisable(); });
        Guarded(c, "OnDestroy", [&] { c.OnDestroy(); });
    }
    Routines::StopAll(&c);
    Invoker::Cancel(&c);
}
}  // namespace

void Bookkeeping::DestroyNow(Component& c) {
    if (!c.IsAlive()) return;
    if (dynamic_cast<Transform*>(&c)) {
        Log::Warning("a Transform cannot be destroyed on its own; destroy its object");
        return;
    }
    TearDownComponent(c);
    c.MarkDestroyed();
    ComponentAccess::Recheck(c);
    RemoveLive(c);
    S().liveDirty = true;
    GameObject& go = c.gameObject();
    go.transform().MarkTreeChanged();
    auto& comps = go.components_;
    for (auto it = comps.begin(); it != comps.end(); ++it) {
        if (it->get() == &c) {
            Bury(std::move(*it));
            comps.erase(it);
            go.ComponentsChanged();
            break;
        }
    }
}

void Bookkeeping::DestroyNow(GameObject& go) {
    if (!go.IsAlive()) return;
    // Children first are torn down together with the parent: OnDisable/OnDestroy for the whole subtree,
    // then the handles die and the memory waits in the grave until the end of the frame.
    std::vector<GameObject*> subtree;
    std::vector<Transform*> stack{&go.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        subtree.push_back(&t->gameObject());
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
    for (GameObject* g : subtree)
        for (const auto& c : g->components()) TearDownComponent(*c);
    go.transform().DetachFromParent();
    for (GameObject* g : subtree) {
        for (const auto& c : g->components()) {
            c->MarkDestroyed();
            ComponentAccess::Recheck(*c);
            RemoveLive(*c);
        }
        g->MarkDestroyed();
    }
    S().liveDirty = true;
    // Out of their scenes in one pass per scene (each scene keeps its order), then into the grave in subtree
    // order, parents first: the grave frees them in reverse.
    std::vector<std::unique_ptr<GameObject>> taken(subtree.size());
    std::vector<Scene*> scenesDone;
    for (GameObject* g : subtree) {
        Scene* scene = g->scene();
        if (!scene || std::find(scenesDone.begin(), scenesDone.end(), scene) != scenesDone.end()) continue;
        scenesDone.push_back(scene);
        TakeFromScene(*scene, subtree, taken);
    }
    for (auto& up : taken)
        if (up) Bury(std::move(up));
}

void Bookkeeping::TakeFromScene(Scene& scene, const std::vector<GameObject*>& subtree,
                                std::vector<std::unique_ptr<GameObject>>& taken) {
    for (std::size_t j = 0; j < subtree.size(); ++j)
        if (subtree[j]->scene() == &scene) taken[j] = scene.Take(*subtree[j]);
}

void Bookkeeping::Bury(std::unique_ptr<GameObject> go) { S().graveObjects.push_back(std::move(go)); }
void Bookkeeping::Bury(std::unique_ptr<Component> c) { S().graveComponents.push_back(std::move(c)); }

void Bookkeeping::RunDeferredDestruction() {
    State& s = S();
    const double now = Time::timeAsDouble();
    auto comps = std::move(s.destroyComponents);
    s.destroyComponents.clear();
    for (auto& [c, life] : comps)
        if (life->alive) DestroyNow(*c);
    std::vector<State::Timed> later;
    auto objs = std::move(s.destroyObjects);
    s.destroyObjects.clear();
    for (auto& t : objs) {
        if (!t.life->alive) continue;
        if (t.due > now) {
            later.push_back(t);
            continue;
        }
        DestroyNow(*t.go);
    }
    for (auto& t : later) s.destroyObjects.push_back(t);
    if (s.liveDirty) {
        for (auto* list : {&s.updates, &s.fixedUpdates, &s.lateUpdates})
            std::erase_if(*list, [](Component* c) { return !c->IsAlive(); });
        CompactLive();
        std::erase_if(s.startQueue, [](Component* c) { return !c->IsAlive(); });
        s.liveDirty = false;
    }
    // A batch still open may list components destroyed before it closed; they must not outlive their memory.
    std::erase_if(s.pendingCreation, [](Component* c) { return !c->IsAlive(); });
    // Children are freed before parents so no destructor sees a freed parent.
    s.graveComponents.clear();
    for (auto it = s.graveObjects.rbegin(); it != s.graveObjects.rend(); ++it) it->reset();
    s.graveObjects.clear();
}

void World::SetCallbackMask(const std::type_info& type, unsigned mask) {
    S().masks[std::type_index(type)] = mask;
    S().masksSeen.clear();
}

std::size_t World::LiveComponentCount() {
    return static_cast<std::size_t>(
        std::count_if(S().live.begin(), S().live.end(), [](const Component* c) { return c && Alive(c); }));
}

void Bookkeeping::Reset() {
    ++S().resets;
    S().pendingCreation.clear();
    S().startQueue.clear();
    S().live.clear();
    S().liveHoles = 0;
    S().updates.clear();
    S().fixedUpdates.clear();
    S().lateUpdates.clear();
    S().destroyObjects.clear();
    S().destroyComponents.clear();
    S().graveComponents.clear();
    for (auto it = S().graveObjects.rbegin(); it != S().graveObjects.rend(); ++it) it->reset();
    S().graveObjects.clear();
    S().batchDepth = 0;
}

}  // namespace engine
