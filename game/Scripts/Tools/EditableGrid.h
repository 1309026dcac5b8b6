#pragma once
#include <map>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class GridCellComponent;
class Kingdom;

struct GridPositionLess {
    bool operator()(const engine::Vector2Int& a, const engine::Vector2Int& b) const {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    }
};

// The board's geometry at run time (its lower-left corner is the grid object's position), and the level tool
// that generates, resizes and clears the board's cells.
class EditableGrid : public engine::Component {
public:
    void GenerateGrid();
    // Whether copies of cellPrefab carry a GridCellComponent on their root, read from the template itself.
    bool CellPrefabUsable() const;
    void ClearGrid();
    void RemoveCell(engine::Ref<GridCellComponent> cell);
    engine::Vector3 GridToLocalCenter(engine::Vector2Int p) const;
    bool TryWorldToGrid(const engine::Vector3& world, engine::Vector2Int& p) const;
    engine::Ref<GridCellComponent> GetCell(engine::Vector2Int p) const;
    const std::vector<engine::Ref<GridCellComponent>>& GridCells() const { return gridCells; }
    // Fills the position lookup from the stored cell list (it is not stored with the level).
    void RebuildLookup();
    bool NeedsRebuild() const { return needsRebuild; }
    // The parent for painted obstacles, made (with the cells' parent) when the level has none yet.
    engine::Ref<engine::Transform> ObstacleParent() {
        EnsureParents();
        return obstacleParent;
    }

    void Update() override;
    void OnValidate() override;
    void OnDrawGizmos() override;
    void Reflect(engine::Reflector& r) override;

    engine::Vector2Int gridSize{10, 10};
    engine::Vector2 cellSize{1, 1};
    float spacing = 0.1f;
    engine::Color gridGizmoColor{1, 1, 1, 1};
    engine::Color transparentColor{1, 1, 1, 0};
    engine::Template cellPrefab;
    engine::Ref<engine::Transform> cellsParent;
    engine::Ref<engine::Transform> obstacleParent;
    engine::Ref<Kingdom> kingdom1;
    engine::Ref<Kingdom> kingdom2;
    engine::Ref<Kingdom> kingdom3;
    engine::Ref<Kingdom> kingdom4;
    engine::Template breakableObstaclePrefab;
    engine::Template unbreakableObstaclePrefab;

private:
    friend struct EditableGridTestAccess;
    void EnsureParents();
    bool CellSizeUsable() const;
    // Leaves the cell's kingdom, removes its obstacle and destroys its object at once.
    void DestroyCell(engine::Ref<GridCellComponent> cell);

    std::map<engine::Vector2Int, engine::Ref<GridCellComponent>, GridPositionLess> cells;
    std::vector<engine::Ref<GridCellComponent>> gridCells;
    bool needsRebuild = false;
};
