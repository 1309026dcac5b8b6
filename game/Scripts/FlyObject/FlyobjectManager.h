#pragma once
#include <functional>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/routines/Task.h"
#include "game/Scripts/Utility/FlyObjectType.h"

namespace engine {
class RectTransform;
}

// Flies reward icons from one UI element to another: makes them one after another, 10 to 100 ms apart (real
// time), around the start, each flown to the target by its FlyingObject; one callback per arrival and one for the
// whole flight, 1 s after the last icon was made. Kept across scene loads; the last one created is the one
// GetInstance() returns. Its object carries the canvas the icons are drawn in.
class FlyobjectManager : public engine::Component {
public:
    static engine::Ref<FlyobjectManager> GetInstance() { return instance; }

    // A flight that cannot start (no UiManager, no attached UI controller, no canvas, no template, no start or
    // target) logs one line naming what is missing and makes no icon.
    engine::Task CreateFlyObjects(int objectCount, engine::Ref<engine::RectTransform> start,
                                  engine::Ref<engine::RectTransform> target, FlyObjectType rewardType,
                                  std::function<void()> callbackOnEachItem, std::function<void()> completeCallback);

    void Awake() override;
    void Reflect(engine::Reflector& r) override;
    std::string ContentProblem() const override;

    static constexpr int kSpawnRadius = 20;                                // canvas units
    static constexpr float kMinSpawnDelay = 0.01f, kMaxSpawnDelay = 0.1f;  // seconds

private:
    friend struct FlyobjectManagerProbe;  // tests set the template
    engine::Routine CompleteCallBackInDelay(std::function<void()> completeCallback);

    static inline engine::Ref<FlyobjectManager> instance;
    engine::Template flyingObjectPrefab;
};
