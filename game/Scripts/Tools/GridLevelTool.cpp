// The board's steps for the level tool (`territory edit SCENE.json STEP...`).
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "engine/content/LevelTool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/Scripts/Gameplay/Grid/GridCellComponent.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Tools/EditableGrid.h"

using engine::Ref;

namespace {

using Args = std::vector<std::string>;

// Collects all live grids instead of stopping at the first, because WithGrid must tell one from
// several. The pointers are borrowed from the scene's components and must not outlive them.
std::vector<EditableGrid*> GridsOf(engine::Scene& scene) {
    std::vector<EditableGrid*> grids;
    for (const auto& go : scene.objects())
        if (go->IsAlive())
            for (const auto& c : go->components())
                if (auto* g = dynamic_cast<EditableGrid*>(c.get()); g && g->IsAlive()) grids.push_back(g);
    return grids;
}

bool ParseInt(const std::string& s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // Both tests are needed: ec catches empty, non-numeric and overflowing text, while p == end
    // catches trailing characters, as in "3x", where from_chars itself succeeds with 3. A minus
    // sign is accepted, so callers check ranges themselves.
    return ec == std::errc{} && p == end;
}

// Reads count integers starting at args[first] and demands that nothing follows them. For an
// obstacle step first is 1 and count is 2, so exactly three arguments pass. On success out holds
// count values, which lets callers index it without further checks.
bool ParseInts(const Args& args, std::size_t first, std::size_t count, std::vector<int>& out, std::string* error,
               const char* usage) {
    out.assign(count, 0);
    if (args.size() != first + count) {
        *error = std::string("expected ") + usage;
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (!ParseInt(args[first + i], out[i])) {
            *error = "'" + args[first + i] + "' is not a whole number (expected " + usage + ")";
            return false;
        }
    return true;
}

// Runs `fn` on the scene's one grid; a scene with none or several is refused.
template <class F>
bool WithGrid(engine::Scene& scene, std::string* error, F&& fn) {
    const auto grids = GridsOf(scene);
    if (grids.size() != 1) {
        *error = "the scene has " + std::to_string(grids.size()) + " EditableGrid components; the step needs one";
        return false;
    }
    // The callback's result becomes the step's result, so a callback that returns false has to
    // fill *error itself.
    return fn(*grids.front());
}

// Repeats the grid's private size test so that a step can fail with a message; GenerateGrid would
// just log the problem and return nothing.
bool CellSizeOk(const EditableGrid& grid, std::string* error) {
    if (grid.cellSize.x > 0 && grid.cellSize.y > 0) return true;
    *error = "EditableGrid cellSize must be positive";
    return false;
}

// GenerateGrid has no return value and leaves the board alone when its conditions are not met. The
// same conditions are tested here beforehand, so that a refusal turns into a failed step instead
// of a reported success.
bool Generate(engine::Scene& scene, const Args& args, std::string* error) {
    return WithGrid(scene, error, [&](EditableGrid& grid) {
        if (!CellSizeOk(grid, error)) return false;
        if (!grid.cellPrefab) {
            *error = "EditableGrid has no cellPrefab";
            return false;
        }
        if (!grid.CellPrefabUsable()) {
            *error = "EditableGrid cellPrefab \"" + grid.cellPrefab.name() + "\" carries no GridCellComponent";
            return false;
        }
        grid.GenerateGrid();
        return true;
    });
}

bool Clear(engine::Scene& scene, const Args&, std::string* error) {
    return WithGrid(scene, error, [&](EditableGrid& grid) {
        // Needs no RebuildLookup, since ClearGrid walks the stored list.
        grid.ClearGrid();
        return true;
    });
}

bool Remove(engine::Scene& scene, const Args& args, std::string* error) {
    std::vector<int> v;
    if (!ParseInts(args, 0, 2, v, error, "remove:X,Y")) return false;
    return WithGrid(scene, error, [&](EditableGrid& grid) {
        // The lookup is not stored with the level, so without this GetCell could miss cells that
        // are present in the list.
        grid.RebuildLookup();
        Ref<GridCellComponent> cell = grid.GetCell({v[0], v[1]});
        if (!cell) {
            *error = "the board has no cell at " + std::to_string(v[0]) + "," + std::to_string(v[1]);
            return false;
        }
        grid.RemoveCell(cell);
        return true;
    });
}

// What the editor does when a setting changes: mark the grid, then the next edit-mode update regenerates.
bool SettingsChanged(engine::Scene& scene, const Args&, std::string* error) {
    return WithGrid(scene, error, [&](EditableGrid& grid) {
        if (!CellSizeOk(grid, error)) return false;
        grid.OnValidate();
        // Called directly instead of waiting for a frame, so the board is regenerated before the
        // step returns. OnValidate has to come first, because Update does nothing while the flag
        // is down.
        grid.Update();
        return true;
    });
}

bool Resize(engine::Scene& scene, const Args& args, std::string* error) {
    std::vector<int> v;
    if (!ParseInts(args, 0, 2, v, error, "resize:COLUMNS,ROWS")) return false;
    // Zero is allowed: after resize:0,0 no position is on the board, so regenerating destroys the
    // listed cells and creates none.
    if (v[0] < 0 || v[1] < 0) {
        *error = "a board size cannot be negative";
        return false;
    }
    return WithGrid(scene, error, [&](EditableGrid& grid) {
        // The size must be set before SettingsChanged, which finds the same grid again and
        // regenerates from its fields.
        grid.gridSize = {v[0], v[1]};
        return SettingsChanged(scene, {}, error);
    });
}

// paint:K,X0,Y0,X1,Y1 gives the rectangle of cells (corners included) to the grid's kingdomK (0: neutral).
bool Paint(engine::Scene& scene, const Args& args, std::string* error) {
    std::vector<int> v;
    if (!ParseInts(args, 0, 5, v, error, "paint:KINGDOM,X0,Y0,X1,Y1 with KINGDOM 0 to 4")) return false;
    return WithGrid(scene, error, [&](EditableGrid& grid) {
        // Entry 0 is null and stands for neutral, so the kingdom number from the arguments is the
        // index itself.
        const Ref<Kingdom> kingdoms[] = {nullptr, grid.kingdom1, grid.kingdom2, grid.kingdom3, grid.kingdom4};
        // The range tests come first and short-circuit, so the array is indexed here just for 1 to
        // 4. Number 0 skips the null test because a null owner is what it asks for.
        if (v[0] < 0 || v[0] > 4 || (v[0] > 0 && !kingdoms[v[0]])) {
            *error = "kingdom" + std::to_string(v[0]) + " is not set on the grid";
            return false;
        }
        grid.RebuildLookup();
        // min and max let the two corners come in either order: paint:1,3,2,0,0 covers x 0 to 3
        // and y 0 to 2, twelve positions. Positions without a cell are skipped, so a rectangle may
        // reach past the board.
        for (int x = std::min(v[1], v[3]); x <= std::max(v[1], v[3]); ++x)
            for (int y = std::min(v[2], v[4]); y <= std::max(v[2], v[4]); ++y)
                if (Ref<GridCellComponent> cell = grid.GetCell({x, y})) cell->SetOwner(kingdoms[v[0]]);
        return true;
    });
}

// obstacle:KIND,X,Y with KIND breakable, unbreakable or none.
bool PlaceObstacle(engine::Scene& scene, const Args& args, std::string* error) {
    std::vector<int> v;
    const char* usage = "obstacle:breakable|unbreakable|none,X,Y";
    if (args.empty()) {
        *error = std::string("expected ") + usage;
        return false;
    }
    // The numbers start at index 1, after the kind. The exact count checked here also guarantees
    // the args[0] to args[2] used below.
    if (!ParseInts(args, 1, 2, v, error, usage)) return false;
    ::ObstacleType type;
    if (args[0] == "breakable")
        type = ::ObstacleType::Breakable;
    else if (args[0] == "unbreakable")
        type = ::ObstacleType::Unbreakable;
    else if (args[0] == "none")
        type = ::ObstacleType::None;
    else {
        *error = "unknown obstacle kind '" + args[0] + "' (expected " + usage + ")";
        return false;
    }
    return WithGrid(scene, error, [&](EditableGrid& grid) {
        grid.RebuildLookup();
        Ref<GridCellComponent> cell = grid.GetCell({v[0], v[1]});
        if (!cell) {
            *error = "the board has no cell at " + std::to_string(v[0]) + "," + std::to_string(v[1]);
            return false;
        }
        // An unusable cell is taken to carry a building unless its obstacle is unbreakable. That
        // exception lets an unbreakable obstacle be replaced or taken away by this step.
        if (cell->Unusable() && cell->ObstacleType() != ::ObstacleType::Unbreakable) {
            *error = "the cell at " + args[1] + "," + args[2] + " carries a building";
            return false;
        }
        // For none this binds to the unbreakable template, but the check below ignores it, so
        // obstacles can be removed on a grid that has no templates set.
        const engine::Template& prefab =
            type == ::ObstacleType::Breakable ? grid.breakableObstaclePrefab : grid.unbreakableObstaclePrefab;
        if (type != ::ObstacleType::None && !prefab) {
            *error = "the grid has no " + args[0] + " obstacle template";
            return false;
        }
        // ObstacleParent may create missing parent objects, so it is called after the checks, and
        // a refused step adds nothing to the scene.
        cell->PlaceObstacle(prefab, grid.ObstacleParent(), type);
        return true;
    });
}

// The constant exists so that its initializer runs during static initialization and registers the
// steps without an explicit call.
const bool registered = [] {
    using engine::LevelTool;
    LevelTool::RegisterStep("generate", &Generate, "build or resize the board's cells to the grid's settings");
    LevelTool::RegisterStep("clear", &Clear, "remove every cell of the board");
    LevelTool::RegisterStep("remove", &Remove, "remove:X,Y  remove one cell");
    LevelTool::RegisterStep("settings-changed", &SettingsChanged,
                            "what a changed grid setting does in the editor: regenerate the board");
    LevelTool::RegisterStep("resize", &Resize, "resize:COLUMNS,ROWS  set the board size and regenerate");
    LevelTool::RegisterStep("paint", &Paint, "paint:KINGDOM,X0,Y0,X1,Y1  give cells to kingdom1..4 (0: neutral)");
    LevelTool::RegisterStep("obstacle", &PlaceObstacle, "obstacle:breakable|unbreakable|none,X,Y  place an obstacle");
    return true;
}();

}  // namespace
