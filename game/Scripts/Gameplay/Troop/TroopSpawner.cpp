/*
 * Creates troops one at a time in a coroutine shared by two entry points, Start and
 * SpawnFromBuilding. Each new troop is parented to the grid, given its grid and owner, and then
 * set moving. An opening troop moves at once, while a troop from a building first jumps to a cell
 * and moves when it lands.
 */
#include "game/Scripts/Gameplay/Troop/TroopSpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "game/Scripts/Tools/EditableGrid.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(TroopSpawner);

void TroopSpawner::Start() { StartCoroutine(SpawnTroops(spawnCount, spawnPoint, false, {})); }

void TroopSpawner::SpawnFromBuilding(int count, Ref<engine::Transform> point,
                                     std::vector<Ref<GridCellComponent>> cellsToJump) {
    StartCoroutine(SpawnTroops(count, point, true, std::move(cellsToJump)));
}

// The parameters are taken by value because the coroutine runs on for many frames after its caller
// has returned; the cell list lives in its frame.
engine::Routine TroopSpawner::SpawnTroops(int count, Ref<engine::Transform> point, bool isFromBuilding,
                                          std::vector<Ref<GridCellComponent>> cellsToJump) {
    const engine::WaitForSeconds pause{0.5f};
    std::size_t j = 0;
    for (int i = 0; i < count; ++i) {
        Ref<engine::GameObject> go = engine::Instantiate(troopPrefab, point->position(), 0);
        go->transform().SetParent(&grid->transform(), true);
        Ref<Troop> troop = go->GetComponent<Troop>();
        troop->SetGrid(grid);
        troop->SetOwner(owner);
        troop->SetIsInit(true);
        if (!isFromBuilding) {
            troop->StartMovement();
        } else if (!cellsToJump.empty()) {
            const engine::Vector3 end = cellsToJump[j]->transform().position();
            // The troop can be destroyed during the half-second jump or the punch after it, so
            // both callbacks test the handle first. Movement starts on landing and does not wait
            // for the punch, whose callback sets the scale back to exactly one.
            engine::Tweens::Jump(go->transform(), end, 1, 1, 0.5f).OnComplete([troop] {
                if (!troop) return;
                engine::Tweens::PunchScale(troop->transform(), {-0.5f, -0.5f, -0.5f}, 0.15f, 1, 1).OnComplete([troop] {
                    if (troop) troop->transform().localScale = engine::Vector3::one();
                });
                troop->StartMovement();
            });
            // Troops take the cells in turn: with three cells, five troops land on 0, 1, 2, 0, 1.
            j = (j + 1) % cellsToJump.size();
            co_await engine::WaitForFrames{1};
        }
        if (isFromBuilding)
            co_await engine::WaitForFrames{1};
        else
            co_await pause;
    }
}

void TroopSpawner::Reflect(engine::Reflector& r) {
    r.Field("grid", grid);
    r.Field("owner", owner);
    r.Field("troopPrefab", troopPrefab);
    r.Field("spawnPoint", spawnPoint);
    r.Field("spawnCount", spawnCount);
}
