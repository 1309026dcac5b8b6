/*
 * Builds, resizes and clears a board of cell objects, and converts between world positions and
 * cell coordinates. gridCells is the stored, ordered list; cells is a lookup by position derived
 * from it, so GetCell and RemoveCell depend on RebuildLookup or GenerateGrid having filled it. A
 * changed setting just raises needsRebuild through OnValidate, and the next Update outside play
 * mode runs GenerateGrid. That keeps the cells still inside gridSize, instantiates the gaps and
 * destroys the rest.
 */
#include "game/Scripts/Tools/EditableGrid.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Gizmos.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Kingdom.h"

using engine::Ref;
using engine::Vector2Int;
using engine::Vector3;

ENGINE_REGISTER_COMPONENT(EditableGrid);

namespace {
std::string CellName(int x, int y) { return "Cell_" + std::to_string(x) + "_" + std::to_string(y); }
}  // namespace

// Zero is refused because TryWorldToGrid divides by both sides; a NaN side fails the comparison
// too.
bool EditableGrid::CellSizeUsable() const { return cellSize.x > 0 && cellSize.y > 0; }

bool EditableGrid::CellPrefabUsable() const {
    // The root carries a GridCellComponent itself (a type registered under another name does not count).
    const std::vector<std::string> types = engine::RootComponentTypes(cellPrefab);
    return std::find(types.begin(), types.end(), "GridCellComponent") != types.end();
}

// Clearing first drops positions whose cells are gone. When two cells share a position, the later
// one in gridCells wins, the same choice GenerateGrid makes.
void EditableGrid::RebuildLookup() {
    cells.clear();
    for (const auto& cell : gridCells)
        if (cell) cells[cell->GridPosition()] = cell;
}

// Regeneration is incremental. With a 3 by 3 board and gridSize set to 2 by 4, the six cells with
// x below 2 are kept, (0,3) and (1,3) are created and the three cells at x = 2 are destroyed. Kept
// cells do not go through Init again.
void EditableGrid::GenerateGrid() {
    if (!cellPrefab) return;
    if (!CellSizeUsable()) {
        engine::Log::Error("EditableGrid on '" + name() + "': cellSize must be positive, the board is left as it is");
        return;
    }
    // Checked before anything is cleared: a board half regenerated would lose cells from its list that stay in
    // the scene.
    if (!CellPrefabUsable()) {
        engine::Log::Error("EditableGrid on '" + name() + "': cellPrefab '" + cellPrefab.name() +
                           "' carries no GridCellComponent, the board is left as it is");
        return;
    }
    // A later cell at a position replaces an earlier one; the displaced cell would otherwise stay in the scene
    // with nothing pointing at it.
    cells.clear();
    std::vector<Ref<GridCellComponent>> displaced;
    for (const auto& cell : gridCells) {
        if (!cell) continue;
        // try_emplace leaves an existing entry alone. The comparison keeps a cell listed twice in
        // a row from being marked as displaced by itself and destroyed while still in use.
        auto [it, inserted] = cells.try_emplace(cell->GridPosition(), cell);
        if (!inserted && !(it->second == cell)) {
            displaced.push_back(it->second);
            it->second = cell;
        }
    }
    for (const auto& cell : displaced)
        if (cell) DestroyCell(cell);

    // Starts as a copy of the whole lookup; the loop strikes out each position it finds on the new
    // board, so whatever is left lies outside gridSize.
    auto remaining = cells;
    gridCells.clear();
    // The list is refilled column by column, so the cell at (x, y) ends up at index x * gridSize.y
    // + y: on a 2 by 3 board (1,0) is entry 3.
    for (int x = 0; x < gridSize.x; ++x) {
        for (int y = 0; y < gridSize.y; ++y) {
            const Vector2Int p{x, y};
            if (auto it = remaining.find(p); it != remaining.end()) {
                gridCells.push_back(it->second);
                remaining.erase(it);
                continue;
            }
            Ref<engine::GameObject> go = engine::Instantiate(cellPrefab, cellsParent.Get());
            Ref<GridCellComponent> cell = go->GetComponent<GridCellComponent>();
            go->name = CellName(x, y);
            // The world position comes from the grid's own transform, not from cellsParent, so new
            // cells agree with TryWorldToGrid wherever that parent sits.
            go->transform().SetPosition(transform().TransformPoint(GridToLocalCenter(p)));
            // spacing shrinks the cell, not the distance between centers: cellSize 1 and spacing
            // 0.1 give a scale of 0.9.
            go->transform().localScale = {cellSize.x * (1 - spacing), cellSize.y * (1 - spacing), 1};
            cell->Init(p, transparentColor);
            cells[p] = cell;
            gridCells.push_back(cell);
        }
    }
    // The loop runs over the copy, so erasing from cells does not disturb the iteration.
    for (auto& [p, cell] : remaining) {
        cells.erase(p);
        DestroyCell(cell);
    }
    for (const auto& cell : gridCells)
        if (cell->owner) cell->transform().SetParent(&cell->owner->transform(), true);
}

// Works from gridCells, so it needs no current lookup and also reaches cells that share a
// position.
void EditableGrid::ClearGrid() {
    for (const auto& cell : gridCells)
        if (cell) DestroyCell(cell);
    gridCells.clear();
    cells.clear();
}

// The cell is found by its position, and the one stored there is what gets destroyed. A position
// missing from the lookup is ignored.
void EditableGrid::RemoveCell(Ref<GridCellComponent> cell) {
    if (!cell) return;
    auto it = cells.find(cell->GridPosition());
    if (it == cells.end()) return;
    // Copied out before the erase, which invalidates the iterator and the entry it points to.
    Ref<GridCellComponent> stored = it->second;
    cells.erase(it);
    std::erase(gridCells, stored);
    if (stored) DestroyCell(stored);
}

// Needs a non-null cell. Detaching comes first, while the cell's object still exists.
void EditableGrid::DestroyCell(Ref<GridCellComponent> cell) {
    cell->DetachFromBoard();
    engine::DestroyImmediate(cell->gameObject());
}

// The half step moves from a cell's corner to its middle: with cellSize 1, (2,0) gives (2.5, 0.5),
// which TryWorldToGrid floors back to (2,0).
Vector3 EditableGrid::GridToLocalCenter(Vector2Int p) const {
    return {(static_cast<float>(p.x) + 0.5f) * cellSize.x, (static_cast<float>(p.y) + 0.5f) * cellSize.y, 0};
}

bool EditableGrid::TryWorldToGrid(const Vector3& world, Vector2Int& p) const {
    if (!CellSizeUsable()) {
        p = {0, 0};
        return false;
    }
    const Vector3 local = transform().InverseTransformPoint(world);
    // floor, not a bare cast: with cellSize 1, a local x of -0.3 must give -1, while truncation
    // would give 0 and count as on the board. p is written even when the result is false.
    p = {static_cast<int>(std::floor(local.x / cellSize.x)), static_cast<int>(std::floor(local.y / cellSize.y))};
    return p.x >= 0 && p.x < gridSize.x && p.y >= 0 && p.y < gridSize.y;
}

Ref<GridCellComponent> EditableGrid::GetCell(Vector2Int p) const {
    auto it = cells.find(p);
    return it == cells.end() ? Ref<GridCellComponent>() : it->second;
}

void EditableGrid::EnsureParents() {
    auto makeChild = [this](const char* childName) {
        engine::GameObject& go = engine::CreateGameObject(childName);
        go.transform().SetParent(&transform(), true);
        go.transform().localPosition = Vector3::zero();
        return Ref<engine::Transform>(go.transform());
    };
    if (!cellsParent) cellsParent = makeChild("Cells");
    if (!obstacleParent) obstacleParent = makeChild("Obstacles");
}

void EditableGrid::Update() {
    if (engine::Application::isPlaying() || !needsRebuild) return;
    GenerateGrid();
    // Cleared even when GenerateGrid refuses, so a bad setting is reported once per change and not
    // on every update.
    needsRebuild = false;
}

void EditableGrid::OnValidate() { needsRebuild = true; }

void EditableGrid::OnDrawGizmos() {
    const Vector3 origin = transform().position();
    const engine::Vector2 right = transform().right();
    const engine::Vector2 up = transform().up();
    const Vector3 r{right.x, right.y, 0};
    const Vector3 u{up.x, up.y, 0};
    const float width = cellSize.x * static_cast<float>(gridSize.x);
    const float height = cellSize.y * static_cast<float>(gridSize.y);
    // The bound is inclusive because 10 columns need 11 lines to close the last one.
    for (int i = 0; i <= gridSize.x; ++i) {
        const Vector3 a = origin + r * (cellSize.x * static_cast<float>(i));
        engine::Gizmos::DrawLine(a, a + u * height, gridGizmoColor);
    }
    for (int j = 0; j <= gridSize.y; ++j) {
        const Vector3 a = origin + u * (cellSize.y * static_cast<float>(j));
        engine::Gizmos::DrawLine(a, a + r * width, gridGizmoColor);
    }
}

void EditableGrid::Reflect(engine::Reflector& r) {
    r.Field("gridSize", gridSize);
    r.Field("cellSize", cellSize);
    if (r.Reading() && !CellSizeUsable()) r.Invalid("cellSize", "both sides must be positive");
    r.Field("spacing", spacing);
    // Written as a negated range test so that NaN is rejected as well.
    if (r.Reading() && !(spacing >= 0 && spacing <= 1)) r.Invalid("spacing", "must lie between 0 and 1");
    r.Field("gridGizmoColor", gridGizmoColor);
    r.Field("transparentColor", transparentColor);
    r.Field("cellPrefab", cellPrefab);
    r.Field("cellsParent", cellsParent);
    r.Field("obstacleParent", obstacleParent);
    r.Field("kingdom1", kingdom1);
    r.Field("kingdom2", kingdom2);
    r.Field("kingdom3", kingdom3);
    r.Field("kingdom4", kingdom4);
    r.Field("breakableObstaclePrefab", breakableObstaclePrefab);
    r.Field("unbreakableObstaclePrefab", unbreakableObstaclePrefab);
    r.Field("gridCells", gridCells);
}
