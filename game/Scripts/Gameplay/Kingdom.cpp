/*
 * Keeps the list of cells one side owns and, for a side run by the computer, puts buildings on
 * them at intervals. Update adds up frame time until deployTime is reached, then DeployBuilding
 * takes the next entry of the build order and asks GetRandomFreeCell for a spot among the owned
 * cells. The same list answers the search for nearby cells and is compared with the cells' own
 * owners by OwnershipProblem.
 */
#include "game/Scripts/Gameplay/Kingdom.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Time.h"
#include "engine/content/ContentError.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "game/Scripts/Gameplay/AIAgentDataSO.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/Gameplay/Buildings/Castle.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Troop/TroopSpawner.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(Kingdom);

void Kingdom::RegisterCell(Ref<GridCellComponent> cell) {
    if (!cell) return;
    if (std::find(ownedCells.begin(), ownedCells.end(), cell) != ownedCells.end()) return;
    ownedCells.push_back(cell);
    cell->transform().SetParent(&transform(), true);
}

// A cell that is not listed keeps its parent. When a cell changes sides, the old kingdom has to
// let go before the new one registers it; the other way round the cell would end up under
// cellBaseParent while the new owner lists it.
void Kingdom::UnregisterCell(Ref<GridCellComponent> cell) {
    if (!cell) return;
    auto it = std::find(ownedCells.begin(), ownedCells.end(), cell);
    if (it == ownedCells.end()) return;
    ownedCells.erase(it);
    cell->transform().SetParent(cellBaseParent.Get(), true);
}

// Measures the distance to every other owned cell, sorts, and copies the front of the result. A
// count above the number of cells gives them all; a count below 1 or a null cell gives an empty
// list. With distances 2, 1, 2 and count 2, the result is the second cell, then the first.
std::vector<Ref<GridCellComponent>> Kingdom::GetClosebyGrids(Ref<GridCellComponent> cell, int count) const {
    std::vector<Ref<GridCellComponent>> result;
    if (count < 1 || !cell) return result;
    const engine::Vector3 from = cell->transform().position();
    std::vector<std::pair<Ref<GridCellComponent>, float>> pairs;
    for (const auto& owned : ownedCells) {
        if (!owned || owned == cell) continue;
        const engine::Vector3 p = owned->transform().position();
        const float dx = p.x - from.x, dy = p.y - from.y;
        pairs.emplace_back(owned, std::sqrt(dx * dx + dy * dy));
    }
    // Equal distances keep the list order, so a run is reproducible.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::size_t n = std::min(static_cast<std::size_t>(count), pairs.size());
    for (std::size_t i = 0; i < n; ++i) result.push_back(pairs[i].first);
    return result;
}

std::string Kingdom::OwnershipProblem() const {
    for (std::size_t i = 0; i < ownedCells.size(); ++i) {
        const auto& cell = ownedCells[i];
        if (!cell) return "ownedCells[" + std::to_string(i) + "] names no cell";
        if (!(cell->owner == Ref<Kingdom>(const_cast<Kingdom*>(this))))
            return "ownedCells lists '" + cell->name() + "', whose owner is " +
                   (cell->owner ? "'" + cell->owner->name() + "'" : std::string("none"));
        // Only the entries before i are searched, so a repeated cell is reported at its second
        // place and never matches itself.
        if (std::find(ownedCells.begin(), ownedCells.begin() + static_cast<std::ptrdiff_t>(i), cell) !=
            ownedCells.begin() + static_cast<std::ptrdiff_t>(i))
            return "ownedCells lists '" + cell->name() + "' twice";
    }
    // The loop above sees listed cells only; a cell that claims this kingdom without being listed
    // turns up only by going through the scene.
    for (const auto& cell : engine::SceneManager::FindObjectsOfType<GridCellComponent>(true))
        if (cell->owner == Ref<Kingdom>(const_cast<Kingdom*>(this)) &&
            std::find(ownedCells.begin(), ownedCells.end(), cell) == ownedCells.end())
            return "'" + cell->name() + "' names this kingdom as its owner but ownedCells does not list it";
    return {};
}

void Kingdom::Reflect(engine::Reflector& r) {
    r.Field("cellBaseParent", cellBaseParent);
    r.Field("displayName", displayName);
    r.Field("color", color);
    r.Field("troopColor", troopColor);
    r.Field("isPlayerKingdom", isPlayerKingdom);
    r.Field("troopSpawner", troopSpawner);
    r.Field("castle", castle);
    // Loading fills the list directly, not through RegisterCell, so its check for duplicates does
    // not apply here.
    r.Field("ownedCells", ownedCells);
    r.Field("aiAgentData", aiAgentData);
}

void Kingdom::Start() { deployTime = aiAgentData ? aiAgentData->GetDeployTime() : 0; }

void Kingdom::Update() {
    if (isPlayerKingdom || !aiAgentData) return;
    currentDeployTime += engine::Time::deltaTime();
    if (currentDeployTime < deployTime) return;
    // The timer restarts before the attempt, so a deployment that finds no free cell waits a full
    // interval again. Time beyond the interval is dropped: at 3.2 of 3 seconds the next count
    // starts from 0.
    deployTime = aiAgentData->GetDeployTime();
    currentDeployTime = 0;
    DeployBuilding();
}

void Kingdom::DeployBuilding() {
    const auto& sequence = aiAgentData->BuildingSequence();
    if (sequence.empty()) return;  // an empty build order deploys nothing
    if (currentBuildingIndex < 0 || currentBuildingIndex >= static_cast<int>(sequence.size())) currentBuildingIndex = 0;
    const std::shared_ptr<BuildingDataSO> data = sequence[static_cast<std::size_t>(currentBuildingIndex)];
    // Moves on before anything can fail, so a gap or a full board uses up its turn instead of
    // blocking the order. With three entries, index 2 is followed by 0.
    currentBuildingIndex = (currentBuildingIndex + 1) % static_cast<int>(sequence.size());
    if (!data) return;  // content refuses it; a build order made in code may still hold a gap
    Ref<engine::GameObject> go = ObjectPool::instance()->GetObject(data->BuildingPrefab(), false, {0, 0, 0}, 0);
    Ref<GridCellComponent> cell = GetRandomFreeCell();
    // The object has already been taken from the pool, so it must go back when there is no cell
    // for it.
    if (!cell) {
        ObjectPool::instance()->ReturnToPool(go, 0, {});
        return;
    }
    go->transform().SetPosition(cell->transform().position());
    go->transform().SetRotationZ(0);
    // Activated only once it stands on its cell, and told of its kingdom and cell after that.
    go->SetActive(true);
    go->GetComponent<Building>()->OnBuildingPlacedByAI(Ref<Kingdom>(this), cell);
}

Ref<GridCellComponent> Kingdom::GetRandomFreeCell() const {
    const Ref<Kingdom> self(const_cast<Kingdom*>(this));
    std::vector<Ref<GridCellComponent>> candidates;
    for (const auto& cell : ownedCells)
        if (cell && cell->IsBuildingPlaceableByAI(self)) candidates.push_back(cell);
    if (candidates.empty()) return {};
    // The empty case has to be out of the way first, as no index would be valid.
    return candidates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
}
