/*
 * Ties a projectile's trail to its object being enabled and disabled; without a trail renderer
 * both steps do nothing.
 */
#include "game/Scripts/Gameplay/Buildings/Projectile/Projectile.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/render/TrailRenderer.h"

ENGINE_REGISTER_COMPONENT(Projectile);

void Projectile::OnEnable() {
    if (trailRenderer) trailRenderer->emitting = true;
}

void Projectile::OnDisable() {
    if (!trailRenderer) return;
    trailRenderer->Clear();
    trailRenderer->emitting = false;
}

void Projectile::Reflect(engine::Reflector& r) { r.Field("trailRenderer", trailRenderer); }
