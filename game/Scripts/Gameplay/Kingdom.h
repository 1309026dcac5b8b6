#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class GridCellComponent;
class TroopSpawner;
class Castle;
class AIAgentDataSO;

// One side of a match. The owned-cell list is kept in step by the cells themselves (they alone call
// RegisterCell and UnregisterCell); an owned cell is also a child object of its kingdom.
class Kingdom : public engine::Component {
public:
    void RegisterCell(engine::Ref<GridCellComponent> cell);    // idempotent; parents the cell under this kingdom
    void UnregisterCell(engine::Ref<GridCellComponent> cell);  // parents the cell under cellBaseParent
    // The owned cells nearest to `cell` in the board's plane, nearest first; `cell` itself never.
    std::vector<engine::Ref<GridCellComponent>> GetClosebyGrids(engine::Ref<GridCellComponent> cell, int count) const;
    int GetOwnedCellsCount() const { return static_cast<int>(ownedCells.size()); }
    bool IsPlayerKingdom() const { return isPlayerKingdom; }
    engine::Ref<TroopSpawner> GetTroopSpawner() const { return troopSpawner; }
    void ClearAllCells() { ownedCells.clear(); }
    const std::vector<engine::Ref<GridCellComponent>>& OwnedCells() const { return ownedCells; }

    engine::Color Color() const { return color; }
    engine::Color TroopColor() const { return troopColor; }
    engine::Ref<::Castle> Castle() const { return castle; }

    void Reflect(engine::Reflector& r) override;
    // Content check after loading: what is wrong between the owned-cell list and the cells' owners (a cell listed
    // twice, listed here but owned by another kingdom or none, or owned by this kingdom but not listed), or "".
    std::string OwnershipProblem() const;

    // Loading refuses a level whose two sides of ownership disagree (OwnershipProblem).
    std::string ContentProblem() const override {
        return OwnershipProblem().empty() ? "" : "ownedCells: " + OwnershipProblem();
    }
    // The computer's deployment: the first interval, then a building from the build order whenever it has run.
    void Start() override;
    void Update() override;

    // settings (content)
    engine::Ref<engine::Transform> cellBaseParent;
    std::string displayName = "Kingdom";
    engine::Color color{1, 1, 1, 1};
    engine::Color troopColor{1, 1, 1, 1};
    bool isPlayerKingdom = false;
    engine::Ref<TroopSpawner> troopSpawner;
    engine::Ref<::Castle> castle;

private:
    std::vector<engine::Ref<GridCellComponent>> ownedCells;

public:
    std::shared_ptr<AIAgentDataSO> aiAgentData;

    // run-time state of the computer deployment
    float deployTime = 0;
    float currentDeployTime = 0;
    int currentBuildingIndex = 0;

private:
    void DeployBuilding();
    engine::Ref<GridCellComponent> GetRandomFreeCell() const;
};
