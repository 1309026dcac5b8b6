/*
 * Spawns icons one by one in a task, lets each fly on its own and counts them as they land. Start
 * launches the spawning loop without waiting for it, and the loop hands each flight a callback
 * that leads through Arrived to UpdateText. The count thus follows landings, not spawns.
 */
#include "game/SharedLibrary/FlyingObjectUI/Sample/ObjectManager.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "game/SharedLibrary/FlyingObjectUI/FlyingObject.h"
#include "game/SharedLibrary/Utils/Utils.h"

namespace kit {

[[maybe_unused]] static auto registration =
    engine::Registry::Instance().RegisterComponent<ObjectManager>("ObjectManager");

void ObjectManager::Start() { Spawn(); }

void ObjectManager::Spawn() {
    // The reference is a parameter, not a capture, because parameters are kept in the coroutine's
    // frame while the lambda object itself is gone after this statement.
    [](engine::Ref<ObjectManager> self) -> engine::Task {
        co_await self->CreateObjects();
    }(engine::Ref<ObjectManager>(this));
}

engine::Task ObjectManager::CreateObjects() {
    const engine::Ref<ObjectManager> self(this);
    for (int i = 0; i < self->ObjectCount; ++i) {
        const engine::Vector3 p = self->SpawnPoint->position();
        const auto r = static_cast<float>(self->SpawnRadious);
        const engine::Vector3 offset = Utils::Utils::GetRandomVector3({r, r, r}, {-r, -r, -r});
        // The random z is dropped, so icons start on the plane z = 0 whatever the depth of
        // SpawnPoint.
        const engine::Vector3 position{p.x + offset.x, p.y + offset.y, 0};
        const engine::Ref<engine::GameObject> copy =
            engine::Instantiate(self->FlyingObjectPrefab, position, 0, &self->transform());
        // The flight is not awaited, so several icons can be in the air at once.
        copy->GetComponent<Model::FlyingObject>()->Fly({0, 0, 0}, [self] { self->Arrived(); });
        const float delay = engine::Random::Range(self->SpawnDelayRange.x, self->SpawnDelayRange.y);
        co_await engine::Delay{Utils::Utils::DelayMilliseconds(delay)};
    }
}

void ObjectManager::Arrived() { UpdateText(_currentValue + 1); }

void ObjectManager::UpdateText(int newVale) {
    _currentValue = newVale;
    CounterText->text = std::to_string(newVale);
    // Two yoyo loops go from 1 to 0.8 and back, 0.1 s each way. The fixed start of 1 keeps a pulse
    // begun during another from taking a shrunken scale as its rest size.
    engine::Tweens::Scale(transform(), 0.8f, 0.1f).From(1.f).SetLoops(2, engine::LoopType::Yoyo);
}

void ObjectManager::Reflect(engine::Reflector& r) {
    r.Field("FlyingObjectPrefab", FlyingObjectPrefab);
    r.Field("SpawnPoint", SpawnPoint);
    r.Field("ObjectCount", ObjectCount);
    r.Field("SpawnRadious", SpawnRadious);
    r.Field("SpawnDelayRange", SpawnDelayRange);
    r.Field("CounterText", CounterText);
}

}  // namespace kit
