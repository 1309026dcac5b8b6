#pragma once
#include "engine/core/Component.h"

namespace engine {
class TrailRenderer;
}

// The pooled picture of one shot: its trail emits while the projectile is out of the pool and is wiped when it
// goes back, so every shot starts with a fresh trail.
class Projectile : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    void Reflect(engine::Reflector& r) override;

private:
    engine::Ref<engine::TrailRenderer> trailRenderer;
};
