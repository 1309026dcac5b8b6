#pragma once
#include <vector>

#include "engine/content/Template.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"

namespace engine {
class ParticleSystem;
}

// A building that, while active, looks around itself every so often for cells its kingdom does not own and
// fires projectiles at the nearest; each hit touches its cell for the tower's kingdom as a troop would. The
// pause after a volley grows with the flight time of its last shot.
class CannonTower : public Building {
public:
    void Reflect(engine::Reflector& r) override;
    std::string ContentProblem() const override;
    void OnDrawGizmos() override;

protected:
    void Start() override;
    void OnBuildingPlaced(engine::Ref<Kingdom> newOwner, engine::Ref<GridCellComponent> gridCell) override;
    void OnBuildingActivated() override;
    void Update() override;
    virtual void OnProjectileSpawned(engine::Ref<engine::GameObject> projectileObject,
                                     engine::Ref<GridCellComponent> target);

    void DetectGrids();
    void AttackTargets();
    const std::vector<engine::Ref<GridCellComponent>>& GetClosestTargets(int count);
    void OnProjectileHit(engine::Ref<GridCellComponent> gridCellComponent);

    // Cannon Tower Settings
    float attackRange = 5;
    float attackCooldown = 1;
    int targetCount = 1;
    float projectileSpeed = 0.5f;
    engine::Template projectilePrefab;  // its root carries a Projectile
    engine::Ref<engine::Transform> firePoint;
    engine::Ref<engine::ParticleSystem> fireEffect;
    engine::Template hitEffect;  // its root carries a ParticleSystem and DisposableParticles
    engine::Ref<engine::GameObject> hitRange;

private:
    friend struct TowerTestAccess;

    std::vector<engine::Ref<GridCellComponent>> detectedGrids;
    std::vector<engine::Ref<GridCellComponent>> selectedTargets;
    struct DistanceToCell {
        float distance;
        engine::Ref<GridCellComponent> cell;
    };
    std::vector<DistanceToCell> byDistance_;  // GetClosestTargets' sort buffer
    float currentWaitTime = 0;
    float currentCoolDown = 0;
};
