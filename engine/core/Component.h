#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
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
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;
    bool HasStarted() const { return started_; }
    bool HasAwoken() const { return awoken_; }
    bool IsBeingDestroyed() const { return destroying_; }  // from the start of its OnDisable/OnDestroy teardown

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
    std::uint64_t changeStamp() const { return stamp_; }
    // Gives it a new stamp (and lists it in the change journal if it is watched). The stamped fields call it;
    // setters of other state that readers may rely on call it too.
    void MarkChanged() {
        stamp_ = ChangeStamps::Next();
        if (watched_ && journalAt_ == kNoSlot) ChangeStamps::Journal(*this);
    }

private:
    friend class ChangeStamps;
    friend class GameObject;
    friend class World;
    friend struct ComponentAccess;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroying_ = false;
    // The entry points its type overrides (World::Callback bits), fixed when it awakes; all until then.
    unsigned char callbacks_ = 0xFF;
    // Its place in the world's list of awoken components (kept so a death clears it without a search).
    std::uint32_t liveSlot_ = kNoSlot;
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    bool watched_ = false;              // listed in the change journal at its first write since the last look
    std::uint32_t journalAt_ = kNoSlot;  // its place in the journal while listed
    std::uint64_t stamp_ = ChangeStamps::Next();
};

inline void detail::Stamp(Component* owner) {
    if (owner) owner->MarkChanged();
}

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {
inline Transform& Component::transform() const { return gameObject_->transform(); }
inline const std::string& Component::name() const { return gameObject_->name; }
inline bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }
template <class T>
Ref<T> Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
inline Ref<Component> Component::GetComponentInChildren(const ComponentType& type, bool includeInactive) const {
    return gameObject_->GetComponentInChildren(type, includeInactive);
}
template <class T>
Ref<T> Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
}  // namespace engine
