#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Object.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/Ref.h"
#include "engine/core/Stamp.h"

namespace engine {

class GameObject;
class ComponentType;
class Transform;
class Collider2D;
class Collider3D;
struct Vector3;
class Reflector;
class Routine;
class RoutineHandle;

// Base of every behaviour. The engine calls the entry points below through its fault guard; a throw from one
// is logged with the object and component named, and the frame goes on.
//
// Every component starts on a cache line: what the passes read of it lies in the fewest lines (see the members).
class alignas(64) Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const { return *transform_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;
    bool HasStarted() const { return started_; }
    bool HasAwoken() const { return awoken_; }
    bool IsBeingDestroyed() const { return destroying_; }  // from the start of its OnDisable/OnDestroy teardown

    // The same look-ups as its object's (GameObject::GetComponent...).
    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    Ref<T> GetComponentInParent() const;
    Ref<Component> GetComponentInChildren(const ComponentType& type, bool includeInactive = false) const;
    bool CompareTag(std::string_view tag) const;

    // Engine entry points.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    // A 3D trigger contact began (engine/physics3d): the other collider and a point of the contact, world space.
    virtual void OnTriggerEnter(Collider3D& /*other*/, const Vector3& /*contactPoint*/) {}
    // Level-tool hooks: settings changed, and gizmo drawing.
    virtual void OnValidate() {}
    virtual void OnDrawGizmos() {}

    // Settings, read from and written to content through the registry.
    virtual void Reflect(Reflector& /*r*/) {}
    // What this component cannot work with, once its settings and references are all set: loading content in
    // play refuses the file with this text (empty when all is well).
    virtual std::string ContentProblem() const { return {}; }
    virtual std::string TypeName() const;
    std::string FaultName() const override;

    // Routines owned by this component: they stop when its object is deactivated or destroyed.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    // Delayed calls by name, bound to this component; they go when it is destroyed.
    void Invoke(std::string methodName, float delaySeconds, std::function<void()> call);
    void InvokeRepeating(std::string methodName, float delaySeconds, float repeatRate, std::function<void()> call);
    void CancelInvoke();
    void CancelInvoke(std::string_view methodName);
    bool IsInvoking(std::string_view methodName) const;

    // Its change stamp (see ChangeStamps in Stamp.h): a new, larger number after every write of its stamped
    // state. Components whose state is not stamped keep the one they were made with.
    std::uint64_t changeStamp() const { return stamp_ & ~kHeard; }
    // Gives it a new stamp (and lists it in the change journal if it is watched). The stamped fields call it;
    // setters of other state that readers may rely on call it too.
    void MarkChanged() {
        const std::uint64_t heard = stamp_ & kHeard;
        stamp_ = ChangeStamps::Next() | heard;
        if (!heard) return;
        if (watched_ && journalAt_ == kNoSlot) ChangeStamps::Journal(*this);
        if (groupAt_ != kNoSlot) ChangeStamps::groups_[groupAt_] = stamp_ & ~kHeard;
    }

private:
    friend class ChangeStamps;
    friend class StampGroup;
    friend class GameObject;
    friend class World;
    friend class Bookkeeping;
    friend struct ComponentAccess;
    // Laid out for the per-frame passes (a component starts on a cache line): the flags they test (in the base's
    // tail padding) and the owner pointers share the first line with the vtable pointer and the liveness flag;
    // the change stamp opens the second, where a transform's pose and parent follow (Transform.h) and other
    // components' first fields.
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroying_ = false;
    // Alive, started, enabled and on an active object: what the update passes call. Kept by the object model at
    // every change of those four, so a pass reads one flag on the component instead of its object.
    bool callable_ = false;
    // The entry points its type overrides (World::Callback bits), fixed when it awakes; all until then.
    unsigned char callbacks_ = 0xFF;
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // its object's, kept here so that transform() needs no GameObject
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    // Its place in the world's list of awoken components (kept so a death clears it without a search).
    std::uint32_t liveSlot_ = kNoSlot;
    std::uint32_t journalAt_ = kNoSlot;  // its place in the journal while listed
    std::uint32_t groupAt_ = kNoSlot;    // its stamp group's slot (see StampGroup)
    bool watched_ = false;               // listed in the change journal at its first write since the last look
    // The stamp, and in its top bit (kHeard) whether the component is watched or in a stamp group: one load
    // for a write's stamp and its test (the clock never comes near that bit).
    static constexpr std::uint64_t kHeard = std::uint64_t{1} << 63;
    std::uint64_t stamp_ = ChangeStamps::Next();
};

inline void detail::Stamp(Component* owner) {
    if (owner) owner->MarkChanged();
}

using ComponentList = std::vector<std::unique_ptr<Component>>;

namespace component_detail {
// The object's components, for the look-ups below (out of line: the object model sits above this header).
const ComponentList& ComponentsOf(const GameObject& go);
using Match = bool (*)(Component&);
// The first live component that `match` accepts: on the object and then its children, depth first in sibling
// order, skipping inactive objects unless asked; or on the object and then up its parents.
Component* FirstInChildren(const GameObject& go, bool includeInactive, Match match);
Component* FirstInParents(const GameObject& go, Match match);
// Every live component that `match` accepts, in the order FirstInChildren visits them.
void AllInChildren(const GameObject& go, bool includeInactive, Match match, std::vector<Component*>& out);

template <class T>
bool Is(Component& c) {
    return FastCast<T>(&c) != nullptr;
}
template <class T>
Ref<T> RefTo(Component* c) {
    if (!c) return {};
    return Ref<T>(FastCast<T>(c), c->life());
}
}  // namespace component_detail

// The first live component of type T (or derived from it) in a component list.
template <class T>
Ref<T> FirstOfType(const ComponentList& list) {
    for (const auto& c : list) {
        if (!c->IsAlive()) continue;
        if (auto* t = FastCast<T>(c.get())) return Ref<T>(t, c->life());
    }
    return {};
}

template <class T>
Ref<T> Component::GetComponent() const {
    return FirstOfType<T>(component_detail::ComponentsOf(*gameObject_));
}
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
    return component_detail::RefTo<T>(
        component_detail::FirstInChildren(*gameObject_, includeInactive, &component_detail::Is<T>));
}
template <class T>
Ref<T> Component::GetComponentInParent() const {
    return component_detail::RefTo<T>(component_detail::FirstInParents(*gameObject_, &component_detail::Is<T>));
}

}  // namespace engine
