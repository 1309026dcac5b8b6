/*
 * Fires at cells that its owner does not hold, for as long as the building is active. When the
 * wait is over, DetectGrids gathers the cells in range, GetClosestTargets picks the nearest, and
 * AttackTargets takes one pooled projectile for each and flies it over by tween. A cell is touched
 * only when its shot lands, in OnProjectileHit. The lists of cells are members reused from volley
 * to volley, so the points at which they are cleared matter.
 */
#include "game/Scripts/Gameplay/Buildings/CannonTower.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/render/Gizmos.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tweens.h"
#include "game/Scripts/Gameplay/Buildings/Projectile/Projectile.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"
#include "game/Scripts/Utility/DisposableParticles.h"

using engine::Ref;
using engine::Vector3;

ENGINE_REGISTER_COMPONENT(CannonTower);

namespace {
// Leaves z out, so drawing depth does not count as distance: (0, 0, 5) and (3, 4, 0) are 5 apart.
float PlaneDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

void CannonTower::Start() {
    Building::Start();
    // The first wait is the plain cooldown; each shot then sets a longer one that includes its
    // flight time.
    currentCoolDown = attackCooldown;
}

void CannonTower::OnBuildingPlaced(Ref<Kingdom> newOwner, Ref<GridCellComponent> gridCell) {
    Building::OnBuildingPlaced(newOwner, gridCell);
    if (hitRange) hitRange->SetActive(false);
}

// A tower the player once dragged and sent back waits in the pool with its marker on; when the computer takes
// that copy, nothing else would hide the marker again.
void CannonTower::OnBuildingActivated() {
    Building::OnBuildingActivated();
    if (hitRange) hitRange->SetActive(false);
}

void CannonTower::Update() {
    // Has to come before the marker test. On the frame of a successful drop the base step clears
    // isBeingPlaced and hides the marker through OnBuildingPlaced, so the next line does not
    // switch it on again.
    Building::Update();
    if (isBeingPlaced && hitRange) hitRange->SetActive(true);
    if (!isActive) return;
    currentWaitTime += engine::Time::deltaTime();
    if (currentWaitTime >= currentCoolDown) {
        // Reset even if the scan finds no target, so an idle tower searches once per wait and not
        // on every frame.
        currentWaitTime = 0;
        DetectGrids();
    }
}

void CannonTower::DetectGrids() {
    detectedGrids.clear();
    const Vector3 p = transform().position();
    for (const Ref<engine::Collider2D>& collider : engine::Physics2D::OverlapCircleAll({p.x, p.y}, attackRange)) {
        if (!collider) continue;
        Ref<GridCellComponent> cell = collider.Raw()->gameObject().GetComponent<GridCellComponent>();
        if (!cell || cell->Owner() == owner || cell->Unusable() || cell->ObstacleType() == ::ObstacleType::Unbreakable)
            continue;
        detectedGrids.push_back(std::move(cell));
    }
    AttackTargets();
}

const std::vector<Ref<GridCellComponent>>& CannonTower::GetClosestTargets(int count) {
    const Vector3 from = transform().position();
    // Cells that no longer exist have to go before their positions are read below.
    std::erase_if(detectedGrids, [](const Ref<GridCellComponent>& c) { return !c; });
    // Each distance computed once; the sort sees the same comparisons as over the cells, so the order is the same.
    byDistance_.clear();
    // The cells are moved out here and moved back after the sort. detectedGrids keeps its size
    // meanwhile, so the same index is valid in both lists.
    for (Ref<GridCellComponent>& cell : detectedGrids)
        byDistance_.push_back({PlaneDistance(from, cell->transform().position()), std::move(cell)});
    std::sort(byDistance_.begin(), byDistance_.end(),
              [](const DistanceToCell& a, const DistanceToCell& b) { return a.distance < b.distance; });
    for (std::size_t i = 0; i < byDistance_.size(); ++i) detectedGrids[i] = std::move(byDistance_[i].cell);
    byDistance_.clear();
    for (const Ref<GridCellComponent>& cell : detectedGrids) {
        if (static_cast<int>(selectedTargets.size()) >= count) break;
        // A cell found through two colliders is listed twice but picked once: with a count of 2
        // and distances 1, 1 (the same cell) and 4, the picks are the cells at 1 and 4.
        if (std::find(selectedTargets.begin(), selectedTargets.end(), cell) != selectedTargets.end()) continue;
        selectedTargets.push_back(cell);
    }
    return selectedTargets;
}

void CannonTower::AttackTargets() {
    const std::vector<Ref<GridCellComponent>>& targets = GetClosestTargets(targetCount);  // the tower's own list
    if (targets.empty()) return;
    if (fireEffect) fireEffect->Play();
    for (const Ref<GridCellComponent>& target : targets) {
        if (!target || target->Owner() == owner) continue;
        Ref<engine::GameObject> projectile =
            ObjectPool::instance()->GetObject(projectilePrefab, true, firePoint->position(), 0);
        OnProjectileSpawned(projectile, target);
    }
    // The loop above runs over a reference to this list, so it can be cleared only now. Left
    // filled, the old picks would use up the count of the next volley.
    selectedTargets.clear();
}

void CannonTower::OnProjectileSpawned(Ref<engine::GameObject> projectileObject, Ref<GridCellComponent> target) {
    const Vector3 end = target->transform().position();
    // Content refuses a speed of 0 or less; a tower set up in code with one lands its shot at once.
    const float flightTime = projectileSpeed > 0 ? PlaneDistance(firePoint->position(), end) / projectileSpeed : 0;
    // Adds the flight time, so the cooldown in effect starts when the shot lands: distance 6 at
    // speed 3 with a cooldown of 1 gives 1 + 2 + 0.1 = 3.1 s. With several targets the last shot
    // decides, which is the farthest because the list is sorted.
    currentCoolDown = attackCooldown + flightTime + 0.1f;
    Ref<CannonTower> self(this);
    engine::Tweens::Move(projectileObject->transform(), end, flightTime)
        .SetEase(engine::Ease::Linear)
        .OnComplete([self, projectileObject, target] {
            // If the tower is gone the hit is dropped, but the projectile still goes back to the
            // pool.
            if (self) self->OnProjectileHit(target);
            ObjectPool::instance()->ReturnToPool(projectileObject, 0, {});
        });
}

void CannonTower::OnProjectileHit(Ref<GridCellComponent> gridCellComponent) {
    if (!gridCellComponent) return;  // its board went away while the shot was in the air
    // The owner is read on landing, not when the shot was fired.
    gridCellComponent->OnCellTouched(owner);
    if (!hitEffect) return;
    Ref<engine::GameObject> effect =
        ObjectPool::instance()->GetObject(hitEffect, true, gridCellComponent->transform().position(), 0);
    // A stored copy is switched on (and bursts) before the pool moves it onto the cell: burst again there.
    if (Ref<engine::ParticleSystem> particles = effect->GetComponent<engine::ParticleSystem>()) {
        particles->Stop(true);
        particles->Play();
    }
}

void CannonTower::OnDrawGizmos() {
    engine::Gizmos::color = {1, 0, 0, 1};
    engine::Gizmos::DrawWireSphere(transform().position(), attackRange);
}

// Reports the first problem only. The fire point and the projectile template are used without a
// test when firing, so they have to be caught here; fireEffect is optional and is not checked.
std::string CannonTower::ContentProblem() const {
    if (!(projectileSpeed > 0))
        return "field \"projectileSpeed\": out-of-range value " + std::to_string(projectileSpeed) +
               ": a projectile needs a speed above 0";
    if (!projectilePrefab) return "field \"projectilePrefab\": missing projectile template";
    if (!engine::RootCarries<Projectile>(projectilePrefab))
        return "field \"projectilePrefab\": template \"" + projectilePrefab.id() + "\" carries no Projectile";
    if (!firePoint) return "field \"firePoint\": missing fire point";
    if (!hitRange) return "field \"hitRange\": missing range marker";
    if (!hitEffect) return "field \"hitEffect\": missing hit effect template";
    if (!engine::RootCarries<engine::ParticleSystem>(hitEffect))
        return "field \"hitEffect\": template \"" + hitEffect.id() + "\" carries no ParticleSystem";
    if (!engine::RootCarries<DisposableParticles>(hitEffect))
        return "field \"hitEffect\": template \"" + hitEffect.id() +
               "\" carries no DisposableParticles: its copies would never go back to the pool";
    return {};
}

void CannonTower::Reflect(engine::Reflector& r) {
    // Without the base call, inherited settings such as isDebug, the layer mask and the owner
    // would not be read.
    Building::Reflect(r);
    r.Field("attackRange", attackRange);
    r.Field("attackCooldown", attackCooldown);
    r.Field("targetCount", targetCount);
    r.Field("projectileSpeed", projectileSpeed);
    r.Field("projectilePrefab", projectilePrefab);
    r.Field("firePoint", firePoint);
    r.Field("fireEffect", fireEffect);
    r.Field("hitEffect", hitEffect);
    r.Field("hitRange", hitRange);
}
