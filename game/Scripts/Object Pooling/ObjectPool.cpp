/*
 * Hands out scene objects by name and takes them back. GetObject tries TakeStored first and makes
 * a copy only when no live object waits under the name; ReturnToPool runs the caller's reset and
 * stores the object through HideAndStoreObject, at once or from a coroutine. The name alone links
 * the two halves, so an object renamed while in use goes back to a different queue.
 */
#include "game/Scripts/Object Pooling/ObjectPool.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/Transform.h"

using engine::GameObject;
using engine::Ref;

void ObjectPool::Awake() {
    if (instance_ && !instance_.IsSameAs(Ref<ObjectPool>(this))) {
        engine::Destroy(*this);  // the component alone: its object and the object's other components stay
        return;
    }
    instance_ = this;
}

Ref<GameObject> ObjectPool::GetObject(const engine::Template& obj, bool active, const engine::Vector3& position,
                                      float rotationZ, Ref<engine::Transform> parent) {
    if (!obj) throw engine::MissingReference("ObjectPool.GetObject: no template");
    if (Ref<GameObject> stored = TakeStored(obj.name(), active, position, rotationZ, parent)) return stored;
    return CreateNewObject(obj, active, position, rotationZ, parent);
}

Ref<GameObject> ObjectPool::GetObject(const GameObject& obj, bool active, const engine::Vector3& position,
                                      float rotationZ, Ref<engine::Transform> parent) {
    if (Ref<GameObject> stored = TakeStored(obj.name, active, position, rotationZ, parent)) return stored;
    Ref<GameObject> copy = engine::Instantiate(obj, parent.Get());
    copy->transform().SetPosition(position);
    copy->transform().SetRotationZ(rotationZ);
    // The copy takes its source's exact name, because a return files it under that name and the
    // next request looks it up there.
    copy->name = obj.name;
    copy->SetActive(active);
    return copy;
}

Ref<GameObject> ObjectPool::TakeStored(const std::string& key, bool active, const engine::Vector3& position,
                                       float rotationZ, const Ref<engine::Transform>& parent) {
    const auto it = objectsPool.find(key);
    if (it == objectsPool.end()) return {};
    auto& queue = it->second;
    // Oldest first. Dead entries are dropped on the way, so a queue of one dead and one live
    // object gives the live one; an emptied queue keeps its place in the map.
    while (!queue.empty()) {
        Ref<GameObject> stored = queue.front();
        queue.pop_front();
        // Something else may have destroyed it while it waited (its scene was unloaded, say).
        if (!stored || stored->IsPendingDestroy()) continue;
        stored->SetActive(active);
        engine::Transform& t = stored->transform();
        t.SetPosition(position);
        t.SetRotationZ(rotationZ);
        t.SetParent(parent.Get(), true);
        return stored;
    }
    return {};
}

Ref<GameObject> ObjectPool::CreateNewObject(const engine::Template& obj, bool active, const engine::Vector3& position,
                                            float rotationZ, const Ref<engine::Transform>& parent) {
    Ref<GameObject> copy = engine::Instantiate(obj, position, rotationZ, parent.Get());
    copy->name = obj.name();
    copy->SetActive(active);
    return copy;
}

void ObjectPool::ReturnToPool(Ref<GameObject> obj, float killTime, std::function<void()> Reset) {
    // The reset runs before any delay: with a killTime of 2 it happens now, and the object stays
    // in the scene for two more seconds.
    if (Reset) Reset();
    if (killTime != 0) {
        StartCoroutine(DelayDestroy(std::move(obj), killTime));
        return;
    }
    HideAndStoreObject(obj);
}

// The ref is taken by value so that the coroutine holds its own across the wait. The object may be
// destroyed meanwhile, which HideAndStoreObject checks for.
engine::Routine ObjectPool::DelayDestroy(Ref<GameObject> obj, float killTime) {
    co_await engine::WaitForSeconds{killTime};
    HideAndStoreObject(obj);
}

void ObjectPool::HideAndStoreObject(const Ref<GameObject>& obj) {
    if (!obj || obj->IsPendingDestroy()) return;
    // Every queue is searched, not just the one for the present name, since the object may have
    // been renamed after it was stored. Dropping dead refs here also keeps them from counting
    // towards the limit.
    for (auto& [name, queue] : objectsPool) {
        std::erase_if(queue, [](const Ref<GameObject>& stored) { return !stored; });
        // Given back twice: the first return stands.
        if (std::any_of(queue.begin(), queue.end(), [&](const Ref<GameObject>& s) { return s.IsSameAs(obj); })) return;
    }
    GameObject& go = *obj;
    go.SetActive(false);
    engine::Transform& t = go.transform();
    t.SetParent(nullptr, true);
    t.SetPosition(engine::Vector3{0, 0, 0});
    t.SetRotationZ(0);
    auto& queue = objectsPool[go.name];
    // The limit holds per name: with 30 waiting, the next one returned is destroyed.
    if (queue.size() < static_cast<std::size_t>(maxPoolSize)) {
        queue.push_back(obj);
        return;
    }
    // No room under its name: it would only wait inactive forever.
    engine::Destroy(go);
}

ENGINE_REGISTER_COMPONENT(ObjectPool);
