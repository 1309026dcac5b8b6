#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Object.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class ComponentType;
class Transform;
class Scene;

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool IsPendingDestroy() const { return pendingDestroy_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    Component& AddComponentRaw(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

    // Live components of type T (or derived from it), in the order they were added.
    template <class T>
    Ref<T> GetComponent() const {
        return FirstOfType<T>(components_);
    }
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        std::vector<Ref<T>> out;
        for (const auto& c : components_) {
            if (!c->IsAlive()) continue;
            if (auto* t = FastCast<T>(c.get())) out.emplace_back(t, c->life());
        }
        return out;
    }
    // This object's first, then its children's depth first; none on an inactive object unless asked.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        return component_detail::RefTo<T>(
            component_detail::FirstInChildren(*this, includeInactive, &component_detail::Is<T>));
    }
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Component*> found;
        component_detail::AllInChildren(*this, includeInactive, &component_detail::Is<T>, found);
        std::vector<Ref<T>> out;
        out.reserve(found.size());
        for (Component* c : found) out.push_back(component_detail::RefTo<T>(c));
        return out;
    }
    // This object's first, then its parents' up to the root.
    template <class T>
    Ref<T> GetComponentInParent() const {
        return component_detail::RefTo<T>(component_detail::FirstInParents(*this, &component_detail::Is<T>));
    }
    // The same look-ups with the type given at run time (the first live component of it or of a derived type).
    Ref<Component> GetComponent(const ComponentType& type) const;
    Ref<Component> GetComponentInChildren(const ComponentType& type, bool includeInactive = false) const;

    const ComponentList& components() const { return components_; }
    // A number for this object's list of components as it stands: every change of any object's list (a component
    // attached or removed) gives that list a new number, never given before, so an equal number means the very
    // same list. ComponentListChanges() is the last number given: while it stays, no list anywhere changed.
    std::uint64_t componentsStamp() const { return componentsStamp_; }
    static std::uint64_t ComponentListChanges() { return componentListChanges_; }

private:
    friend class World;
    friend class Bookkeeping;
    friend class Scene;
    friend class Transform;
    friend class SceneManager;
    friend GameObject& CreateGameObject(std::string, Transform*);
    Component& Attach(std::unique_ptr<Component> c);
    void RefreshActiveInHierarchy(bool notify);
    void ComponentsChanged() { componentsStamp_ = ++componentListChanges_; }

    static inline std::uint64_t componentListChanges_ = 0;
    ComponentList components_;
    std::uint64_t componentsStamp_ = 0;
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::size_t sceneIndex_ = 0;  // its place in its scene's list
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
};

// Creates an empty object in the active scene (under `parent` when given, keeping local values at zero).
GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);

// Deferred destruction at the end of the frame; a delay schedules it later.
void Destroy(GameObject& go, float delaySeconds = 0);
void Destroy(Component& c);
// At once: OnDisable and OnDestroy run now, handles test as none from here on.
void DestroyImmediate(GameObject& go);
void DestroyImmediate(Component& c);
// Keeps a root object (and its children) across scene loads.
void DontDestroyOnLoad(GameObject& go);

}  // namespace engine
