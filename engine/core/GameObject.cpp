/*
 * Ties components to their object, searches them through the transform hierarchy, and carries
 * activation down it. Attaching, activation changes and destruction are handed on to Bookkeeping,
 * after the object's own fields have been updated where there are any to update. Searches by
 * template type arrive here as a match function, those by run-time type as a ComponentType; both
 * skip components that are no longer alive.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/Bookkeeping.h"

namespace engine {

// The transform is put in by hand because Attach already needs transform_ to be set. It thus comes
// first in the component list.
GameObject::GameObject(std::string n) : name(std::move(n)) {
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    t->transform_ = t.get();
    t->callbacks_ = 0;  // it overrides no entry point (and, part of its object, never awakes on its own)
    transform_ = t.get();
    components_.push_back(std::move(t));
    ComponentsChanged();
}

GameObject::~GameObject() = default;

namespace component_detail {
const ComponentList& ComponentsOf(const GameObject& go) { return go.components(); }

namespace {
Component* FirstOn(const GameObject& go, Match match) {
    for (const auto& c : go.components())
        if (c->IsAlive() && match(*c)) return c.get();
    return nullptr;
}
}  // namespace

// Stopping at an inactive object loses nothing below it, since activity in the hierarchy requires
// every ancestor to be active too.
Component* FirstInChildren(const GameObject& go, bool includeInactive, Match match) {
    if (!includeInactive && !go.activeInHierarchy()) return nullptr;
    if (Component* c = FirstOn(go, match)) return c;
    const Transform& t = go.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i)
        if (Component* c = FirstInChildren(t.GetChild(i).gameObject(), includeInactive, match)) return c;
    return nullptr;
}

// Starts on the object itself and, unlike the downward search, takes no account of whether the
// objects are active.
Component* FirstInParents(const GameObject& go, Match match) {
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (Component* c = FirstOn(t->gameObject(), match)) return c;
    return nullptr;
}

void AllInChildren(const GameObject& go, bool includeInactive, Match match, std::vector<Component*>& out) {
    if (!includeInactive && !go.activeInHierarchy()) return;
    for (const auto& c : go.components())
        if (c->IsAlive() && match(*c)) out.push_back(c.get());
    const Transform& t = go.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i)
        AllInChildren(t.GetChild(i).gameObject(), includeInactive, match, out);
}
}  // namespace component_detail

Component& GameObject::Attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    // Both back pointers are set before Bookkeeping hears of the component, so gameObject() and
    // transform() can be used from then on.
    ref.gameObject_ = this;
    ref.transform_ = transform_;
    components_.push_back(std::move(c));
    ComponentsChanged();
    transform_->MarkTreeChanged();
    Bookkeeping::ComponentAttached(ref);
    return ref;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value || !IsAlive()) return;
    activeSelf_ = value;
    transform_->MarkTreeChanged();
    RefreshActiveInHierarchy(true);
}

void GameObject::RefreshActiveInHierarchy(bool notify) {
    const Transform* p = transform_->parent();
    // An object with activeSelf_ true under an inactive parent still gets false; a root depends on
    // its own flag alone.
    const bool now = activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
    // An unchanged result ends the descent: the children's states derive from this one, so theirs
    // stand as well.
    if (now == activeInHierarchy_) return;
    // Stored before the notification and the descent, because the children compute their own state
    // from this field.
    activeInHierarchy_ = now;
    if (notify) Bookkeeping::ActivationChanged(*this, now);
    // Copy: callbacks may re-parent children (on the stack for the usual handful).
    const std::vector<Transform*>& children = transform_->children();
    // Up to 8 children are copied to the stack array; a ninth moves the whole copy to the vector.
    constexpr std::size_t kInline = 8;
    Transform* inlineKids[kInline];
    std::vector<Transform*> moreKids;
    Transform** kids = inlineKids;
    const std::size_t n = children.size();
    if (n > kInline) {
        moreKids = children;
        kids = moreKids.data();
    } else {
        std::copy(children.begin(), children.end(), inlineKids);
    }
    for (std::size_t i = 0; i < n; ++i) {
        Transform* child = kids[i];
        // A child that a callback has moved elsewhere is left out, as its state now follows
        // another parent.
        if (child->IsAlive() && child->parent() == transform_) child->gameObject().RefreshActiveInHierarchy(notify);
    }
}

Ref<Component> GameObject::GetComponent(const ComponentType& type) const {
    for (const auto& c : components_)
        if (c->IsAlive() && type.IsInstance(*c)) return Ref<Component>(c.get(), c->life());
    return {};
}

Ref<Component> GameObject::GetComponentInChildren(const ComponentType& type, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return {};
    if (auto r = GetComponent(type)) return r;
    for (std::size_t i = 0; i < transform_->childCount(); ++i)
        if (auto r = transform_->GetChild(i).gameObject().GetComponentInChildren(type, includeInactive)) return r;
    return {};
}

GameObject& CreateGameObject(std::string name, Transform* parent) {
    // The parent's scene wins over the active one, so a child starts out in the same scene as its
    // parent.
    Scene& scene =
        parent && parent->gameObject().scene() ? *parent->gameObject().scene() : SceneManager::GetActiveScene();
    auto go = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *go;
    scene.Add(std::move(go));
    if (parent) ref.transform().SetParent(parent, false);
    return ref;
}

void Destroy(GameObject& go, float delaySeconds) { Bookkeeping::QueueDestroy(go, delaySeconds); }
void Destroy(Component& c) {
    // Other components keep a pointer to the transform, so destroying it means destroying its
    // whole object, with no delay.
    if (auto* t = dynamic_cast<Transform*>(&c)) {
        Bookkeeping::QueueDestroy(t->gameObject(), 0);
        return;
    }
    Bookkeeping::QueueDestroy(c);
}
void DestroyImmediate(GameObject& go) { Bookkeeping::DestroyNow(go); }
void DestroyImmediate(Component& c) { Bookkeeping::DestroyNow(c); }

void DontDestroyOnLoad(GameObject& go) {
    // The move is made for the whole tree: given a child, its topmost ancestor is what changes
    // scene.
    GameObject& root = go.transform().root().gameObject();
    Scene& persistent = SceneManager::PersistentScene();
    if (root.scene() == &persistent) return;
    SceneManager::MoveToScene(root, persistent);
}

}  // namespace engine
