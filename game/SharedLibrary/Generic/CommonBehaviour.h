#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Ref.h"
#include "engine/routines/Cancellation.h"

namespace kit {

// A component with a cache of the components found in its object's subtree, keyed by the simple name of the
// component type, and a cancellation source for one cancellable initialisation at a time, called off when the
// component is destroyed.
class CommonBehaviour : public engine::Component {
public:
    // A live cached entry for the type's simple name is returned as it is (includeInactive then plays no part);
    // otherwise the object and its subtree are searched and a find replaces the entry. Types that share a
    // simple name share an entry.
    engine::Ref<engine::Component> GetCachedComponentInChildren(const engine::ComponentType& componentType);
    engine::Ref<engine::Component> GetCachedComponentInChildren(const engine::ComponentType& componentType,
                                                                bool includeInactive);
    // None when the component cached or found under T's simple name is not a T.
    template <class T>
    engine::Ref<T> GetCachedComponentInChildren(bool includeInactive = true) {
        return GetCachedComponentInChildren(engine::ComponentType::Of<T>(), includeInactive).template As<T>();
    }
    // The same cache for a component of this object itself: an entry is served only when it sits on this
    // object, else the object alone is searched.
    template <class T>
    engine::Ref<T> GetCachedComponent() {
        auto& entry = cachedComponents()[GetCachedTypeName<T>()];
        if (entry && &entry->gameObject() == &gameObject()) return entry.template As<T>();
        engine::Ref<T> found = GetComponent<T>();
        if (found) entry = found;
        return found;
    }

    virtual void SetActive(bool active);
    // True exactly while no cancellation source is held.
    bool IsOperationCanceled() const { return _initCancellationTokenSource == nullptr; }

    // Calls the init operation off; a subclass that overrides it calls this one too.
    void OnDestroy() override;

protected:
    // The current source, made on first read (and after each cancellation).
    const std::shared_ptr<engine::CancellationTokenSource>& initCancellationTokenSource();
    // Cancels and disposes the held source, if any, and lets it go.
    void CancelPreviousInitOperation();

private:
    std::map<std::string, engine::Ref<engine::Component>>& cachedComponents();
    static const std::string& GetCachedTypeName(const engine::ComponentType& componentType) {
        return componentType.SimpleName();
    }
    template <class T>
    static const std::string& GetCachedTypeName() {
        return GetCachedTypeName(engine::ComponentType::Of<T>());
    }

    std::unique_ptr<std::map<std::string, engine::Ref<engine::Component>>> _cachedComponents;
    std::shared_ptr<engine::CancellationTokenSource> _initCancellationTokenSource;
};

}  // namespace kit
