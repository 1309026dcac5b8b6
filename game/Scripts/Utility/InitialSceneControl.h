#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace engine {
class Slider;
}

// The loading scene: fills the progress bar while the game scene loads in the background, then lets it in.
class InitialSceneControl : public engine::Component {
public:
    void Start() override;
    void Reflect(engine::Reflector& r) override;

    // settings (content)
    engine::Ref<engine::Slider> progressSlider;

private:
    engine::Routine ChangeScene(int nextScene);
};
