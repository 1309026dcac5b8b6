#pragma once
#include <cstdint>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routines/Task.h"

namespace engine {
class Text;
}

namespace kit {

// The flying icons' sample: on its first frame it spawns ObjectCount icons around SpawnPoint at random
// real-time intervals, flies each to the world origin and counts the arrivals on CounterText with a pulse.
class ObjectManager : public engine::Component {
public:
    void Start() override;
    void Spawn();
    void Reflect(engine::Reflector& r) override;
    int currentValue() const { return _currentValue; }

private:
    friend struct ObjectManagerProbe;  // tests set the settings
    engine::Task CreateObjects();
    void UpdateText(int newVale);
    void Arrived();

    engine::Template FlyingObjectPrefab;
    engine::Ref<engine::Transform> SpawnPoint;
    std::int32_t ObjectCount = 0;
    std::int32_t SpawnRadious = 0;
    engine::Vector2 SpawnDelayRange{0, 0};  // seconds: x the least, y the greatest
    engine::Ref<engine::Text> CounterText;
    std::int32_t _currentValue = 0;
};

}  // namespace kit
