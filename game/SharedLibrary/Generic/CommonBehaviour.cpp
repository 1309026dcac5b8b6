/*
 * Looks up components in the object's subtree through a cache, and holds one cancellation source
 * for an initialisation. Both the map and the source are made on first use, so a component that
 * needs neither holds two null pointers.
 */
#include "game/SharedLibrary/Generic/CommonBehaviour.h"

#include "engine/core/GameObject.h"

namespace kit {

std::map<std::string, engine::Ref<engine::Component>>& CommonBehaviour::cachedComponents() {
    if (!_cachedComponents)
        _cachedComponents = std::make_unique<std::map<std::string, engine::Ref<engine::Component>>>();
    return *_cachedComponents;
}

engine::Ref<engine::Component> CommonBehaviour::GetCachedComponentInChildren(
    const engine::ComponentType& componentType) {
    return GetCachedComponentInChildren(componentType, true);
}

engine::Ref<engine::Component> CommonBehaviour::GetCachedComponentInChildren(const engine::ComponentType& componentType,
                                                                             bool includeInactive) {
    auto& cache = cachedComponents();
    const std::string& key = GetCachedTypeName(componentType);
    // An entry whose component has since been destroyed tests false and counts as a miss, so the
    // search below runs again.
    if (auto it = cache.find(key); it != cache.end() && it->second) return it->second;
    engine::Ref<engine::Component> found = gameObject().GetComponentInChildren(componentType, includeInactive);
    // A failed search is not stored, so a component added later is still found by the next call.
    if (found) cache[key] = found;
    return found;
}

void CommonBehaviour::SetActive(bool active) { gameObject().SetActive(active); }

const std::shared_ptr<engine::CancellationTokenSource>& CommonBehaviour::initCancellationTokenSource() {
    if (!_initCancellationTokenSource)
        _initCancellationTokenSource = std::make_shared<engine::CancellationTokenSource>();
    return _initCancellationTokenSource;
}

// Holders of a copy of the shared pointer see the cancellation, and the reset makes the next read
// create a fresh source. With none held, a repeated call does nothing.
void CommonBehaviour::CancelPreviousInitOperation() {
    if (_initCancellationTokenSource) {
        _initCancellationTokenSource->Cancel();
        _initCancellationTokenSource->Dispose();
    }
    _initCancellationTokenSource.reset();
}

void CommonBehaviour::OnDestroy() { CancelPreviousInitOperation(); }

}  // namespace kit
