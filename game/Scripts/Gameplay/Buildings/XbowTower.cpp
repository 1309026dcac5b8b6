/*
 * Turns each new projectile toward its cell, then leaves the rest of the launch to the cannon
 * tower.
 */
#include "game/Scripts/Gameplay/Buildings/XbowTower.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"

ENGINE_REGISTER_COMPONENT(XbowTower);

void XbowTower::OnProjectileSpawned(engine::Ref<engine::GameObject> projectileObject,
                                    engine::Ref<GridCellComponent> target) {
    const engine::Vector3 d = target->transform().position() - projectileObject->transform().position();
    const float m = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float x = 0, y = 0;
    if (m > 0.00001f) {
        x = d.x / m;
        y = d.y / m;
    }
    // atan2 gives radians, and the factor makes them degrees: a target straight above gives (0, 1)
    // and 90, one at the same spot (0, 0) and 0.
    projectileObject->transform().SetRotationZ(std::atan2(y, x) * 57.29578f);
    CannonTower::OnProjectileSpawned(projectileObject, target);
}
