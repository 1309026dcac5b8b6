#pragma once
#include "game/Scripts/Gameplay/Buildings/CannonTower.h"

// A cannon tower whose bolts turn toward their target before they fly.
class XbowTower : public CannonTower {
protected:
    void OnProjectileSpawned(engine::Ref<engine::GameObject> projectileObject,
                             engine::Ref<GridCellComponent> target) override;
};
