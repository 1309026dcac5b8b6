#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

// The shared pool of short-lived scene objects, kept per object name: a copy made here carries its template's
// name, and a given-back object waits inactive at the scene root until a request of the same name takes it.
class ObjectPool : public engine::Component {
public:
    static constexpr int maxPoolSize = 30;

    static engine::Ref<ObjectPool> instance() { return instance_; }

    std::map<std::string, std::deque<engine::Ref<engine::GameObject>>, std::less<>> objectsPool;

    // A stored object named like the template, or a new copy of it; placed at the world pose, then parented
    // keeping that pose (none leaves it at the scene root). rotationZ in degrees.
    engine::Ref<engine::GameObject> GetObject(const engine::Template& obj, bool active, const engine::Vector3& position,
                                              float rotationZ, engine::Ref<engine::Transform> parent = {});
    // The same for a scene object used as the template.
    engine::Ref<engine::GameObject> GetObject(const engine::GameObject& obj, bool active,
                                              const engine::Vector3& position, float rotationZ,
                                              engine::Ref<engine::Transform> parent = {});
    // Runs Reset when given, then stores the object at once or after killTime seconds of game time.
    void ReturnToPool(engine::Ref<engine::GameObject> obj, float killTime = 0, std::function<void()> Reset = {});

    void Awake() override;

private:
    engine::Ref<engine::GameObject> TakeStored(const std::string& key, bool active, const engine::Vector3& position,
                                               float rotationZ, const engine::Ref<engine::Transform>& parent);
    engine::Ref<engine::GameObject> CreateNewObject(const engine::Template& obj, bool active,
                                                    const engine::Vector3& position, float rotationZ,
                                                    const engine::Ref<engine::Transform>& parent);
    void HideAndStoreObject(const engine::Ref<engine::GameObject>& obj);
    engine::Routine DelayDestroy(engine::Ref<engine::GameObject> obj, float killTime);

    static inline engine::Ref<ObjectPool> instance_;
};
