#include "game/Scripts/Object Pooling/ObjectPool.h"

#include "engine/content/Registry.h"

void ObjectPool::Awake() {
    if (instance_) {
        engine::Destroy(*this);
        return;
    }
    instance_ = this;
}

engine::Ref<engine::GameObject> ObjectPool::GetObject(const engine::Template&, bool, const engine::Vector3&, float,
                                                      engine::Ref<engine::Transform>) {
    return {};
}
engine::Ref<engine::GameObject> ObjectPool::GetObject(const engine::GameObject&, bool, const engine::Vector3&, float,
                                                      engine::Ref<engine::Transform>) {
    return {};
}
void ObjectPool::ReturnToPool(engine::Ref<engine::GameObject>, float, std::function<void()>) {}

ENGINE_REGISTER_COMPONENT(ObjectPool);
