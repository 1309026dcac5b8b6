#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace engine {
class ParticleSystem;
}

// A pooled one-shot particle effect: plays when enabled and goes back to the object pool after its duration.
class DisposableParticles : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine WaitToDestroy();

    engine::Ref<engine::ParticleSystem> particle;
};
