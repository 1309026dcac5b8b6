#pragma once
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/routines/Routine.h"

class EditableGrid;
class GridCellComponent;
class Kingdom;

// A kingdom's source of troops: the opening troops, 0.5 s apart, and the troops a house asks for, which jump
// onto the kingdom's cells near the house before they set off.
class TroopSpawner : public engine::Component {
public:
    engine::Ref<engine::Transform> SpawnPoint() const { return spawnPoint; }
    void SpawnFromBuilding(int count, engine::Ref<engine::Transform> point,
                           std::vector<engine::Ref<GridCellComponent>> cellsToJump);

    void Start() override;
    void Reflect(engine::Reflector& r) override;

    engine::Ref<EditableGrid> grid;
    engine::Ref<Kingdom> owner;
    engine::Template troopPrefab;
    engine::Ref<engine::Transform> spawnPoint;
    int spawnCount = 4;

private:
    engine::Routine SpawnTroops(int count, engine::Ref<engine::Transform> point, bool isFromBuilding,
                                std::vector<engine::Ref<GridCellComponent>> cellsToJump);
};
