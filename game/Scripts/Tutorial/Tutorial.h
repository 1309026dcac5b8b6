#pragma once
#include "engine/core/Component.h"

namespace engine {
class Canvas;
class GameObject;
}  // namespace engine

// One step of the tutorial: its object holds what the step shows, active from the step's start to its end.
class Tutorial : public engine::Component {
public:
    virtual void OnTutorialStart();
    virtual void OnTutorialEnd();

    void Reflect(engine::Reflector& r) override;

    int id = 0;

protected:
    engine::Ref<engine::GameObject> tutorialObject;
    engine::Ref<engine::Canvas> text;
};
