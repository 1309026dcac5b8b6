/*
 * Checks how EditableGrid generates, resizes, repairs and clears its board, and how it maps world
 * points to cells. GridFixture puts a grid on the small board and gives it cell and obstacle
 * templates; a test then sets sizes or cell states, calls GenerateGrid and compares the outcome.
 * The grid's own list and the cells alive in the scene are counted separately, because a cell
 * dropped from the list but left in the scene shows up only in the second count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/Content.h"
#include "engine/content/LevelTool.h"
#include "engine/core/Application.h"
#include "game/Scripts/Tools/EditableGrid.h"
#include "tests/game/GridBoardFixture.h"

using engine::Ref;
using engine::Vector2Int;
using engine::Vector3;

// Hands out the grid's stored list by reference, so a test can plant a state such as two cells at
// one position and have the grid itself see it.
struct EditableGridTestAccess {
    static std::vector<Ref<GridCellComponent>>& StoredCells(EditableGrid& g) { return g.gridCells; }
};

namespace {
constexpr engine::Color kBlue{0.2f, 0.4f, 1, 1};
constexpr engine::Color kGrey{0.85f, 0.86f, 0.9f, 1};

struct GridFixture : BoardFixture {
    EditableGrid* grid = nullptr;
    GridFixture() {
        // The obstacle templates carry this tag, so it is registered before anything is
        // instantiated from them.
        engine::Content::AddTag("Obstacle");
        auto& go = engine::CreateGameObject("Board");
        grid = &go.AddComponent<EditableGrid>();
        grid->cellPrefab = CellTemplate();
        grid->cellsParent = *neutralParent;
        grid->transparentColor = kGrey;
        grid->breakableObstaclePrefab = ObstacleTemplate(true);
        grid->unbreakableObstaclePrefab = ObstacleTemplate(false);
    }
    Ref<GridCellComponent> Cell(int x, int y) const { return grid->GetCell({x, y}); }
    // Counts from the scene and not from the grid's list. An object can still be in the scene's
    // list after it was destroyed, hence the IsAlive test.
    int LiveCells() const {
        int n = 0;
        for (const auto& go : engine::SceneManager::GetActiveScene().objects())
            if (go->IsAlive() && go->GetComponent<GridCellComponent>()) ++n;
        return n;
    }
};
}  // namespace

TEST(GridGenerate, TenByTenFromNothing) {
    GridFixture f;
    // No size is set, so this relies on the component's default of 10 by 10. A cell's index is x *
    // 10 + y, which puts (1, 0) at index 10 and (9, 9) at 99.
    f.grid->GenerateGrid();
    const auto& cells = f.grid->GridCells();
    ASSERT_EQ(cells.size(), 100u);
    EXPECT_EQ(cells.front()->name(), "Cell_0_0");
    EXPECT_EQ(cells[1]->name(), "Cell_0_1") << "column-major order";
    EXPECT_EQ(cells[10]->name(), "Cell_1_0");
    EXPECT_EQ(cells.back()->name(), "Cell_9_9");
    for (const auto& cell : cells) {
        const Vector2Int p = cell->GridPosition();
        EXPECT_FALSE(cell->GetOwner());
        EXPECT_EQ(cell->spriteRenderer->color, kGrey);
        EXPECT_EQ(cell->transform().position(), Vector3(p.x + 0.5f, p.y + 0.5f, 0));
        ExpectScale(cell->transform().localScale, {0.9f, 0.9f, 1});
        EXPECT_EQ(f.Cell(p.x, p.y), cell);
    }
    // Valid columns run from 0 to 9. A position outside the board has to give an empty reference,
    // on the high side as well as the negative one.
    EXPECT_FALSE(f.Cell(10, 0));
    EXPECT_FALSE(f.Cell(-1, 3));
}

TEST(GridGenerate, ShrinkKeepsTheInnerCellsAndCleansUpTheRest) {
    GridFixture f;
    Kingdom& blue = f.AddKingdom("Blue", kBlue, true);
    f.grid->GenerateGrid();
    f.Cell(1, 1)->SetOwner(blue);
    f.Cell(8, 8)->SetOwner(blue);
    f.Cell(2, 3)->PlaceObstacle(f.grid->breakableObstaclePrefab, f.grid->ObstacleParent(), ::ObstacleType::Breakable);
    f.Cell(7, 2)->PlaceObstacle(f.grid->unbreakableObstaclePrefab, f.grid->ObstacleParent(),
                                ::ObstacleType::Unbreakable);
    // These references are taken before the shrink, because afterwards the cell at (7, 2) can't be
    // looked up any more. A reference tests false once its object is destroyed.
    Ref<engine::GameObject> farObstacle = f.Cell(7, 2)->ObstacleInstance();
    Ref<GridCellComponent> kept = f.Cell(1, 1);
    ASSERT_EQ(blue.GetOwnedCellsCount(), 2);

    // At 5 by 5, (1, 1) and (2, 3) stay inside, while (8, 8) and (7, 2) fall outside.
    f.grid->gridSize = {5, 5};
    f.grid->GenerateGrid();
    EXPECT_EQ(f.grid->GridCells().size(), 25u);
    // No frame is stepped after GenerateGrid, so the 75 removed cells must already count as dead
    // when the call returns.
    EXPECT_EQ(f.LiveCells(), 25);
    EXPECT_EQ(f.Cell(1, 1), kept) << "kept as it was";
    EXPECT_EQ(kept->GetOwner(), Ref<Kingdom>(blue));
    EXPECT_EQ(kept->spriteRenderer->color, kBlue);
    EXPECT_EQ(f.Cell(2, 3)->ObstacleType(), ::ObstacleType::Breakable);
    EXPECT_FALSE(f.Cell(8, 8));
    ASSERT_EQ(blue.GetOwnedCellsCount(), 1) << "a destroyed cell leaves its kingdom";
    EXPECT_EQ(blue.OwnedCells().front(), kept);
    EXPECT_FALSE(farObstacle) << "a destroyed cell's obstacle goes with it";
    EXPECT_EQ(blue.OwnershipProblem(), "");
}

TEST(GridGenerate, GrowKeepsTheCellsAndAddsTheNewColumn) {
    GridFixture f;
    f.grid->gridSize = {5, 5};
    f.grid->GenerateGrid();
    Ref<GridCellComponent> corner = f.Cell(4, 4);
    f.grid->cellSize = {2, 2};  // applies only to cells made from now on
    f.grid->gridSize = {6, 5};
    f.grid->GenerateGrid();
    EXPECT_EQ(f.grid->GridCells().size(), 30u);
    EXPECT_EQ(f.Cell(4, 4), corner);
    EXPECT_EQ(corner->transform().position(), Vector3(4.5f, 4.5f, 0));
    for (int y = 0; y < 5; ++y) {
        ASSERT_TRUE(f.Cell(5, y));
        // With a cell size of 2 the centre of column 5 is (5 + 0.5) * 2 = 11, row y lies at (y +
        // 0.5) * 2 = 2y + 1, and the scale is 0.9 * 2 = 1.8. The kept corner still sits at 4.5,
        // from the old size of 1.
        EXPECT_EQ(f.Cell(5, y)->transform().position(), Vector3(11, 2 * y + 1.f, 0));
        ExpectScale(f.Cell(5, y)->transform().localScale, {1.8f, 1.8f, 1});
    }
}

TEST(GridGenerate, OwnedCellsEndUnderTheirKingdomAndADisplacedDuplicateIsDestroyed) {
    GridFixture f;
    Kingdom& blue = f.AddKingdom("Blue", kBlue, true);
    f.grid->gridSize = {2, 2};
    f.grid->GenerateGrid();
    Ref<GridCellComponent> owned = f.Cell(0, 1);
    owned->SetOwner(blue);
    // Only the parent changes; the owner stays set. Regenerating therefore has to move the cell
    // back under its kingdom.
    owned->transform().SetParent(f.neutralParent, true);  // as a hand-edited level might hold it

    Ref<engine::GameObject> extra = engine::Instantiate(f.grid->cellPrefab, f.neutralParent);
    Ref<GridCellComponent> duplicate = extra->GetComponent<GridCellComponent>();
    duplicate->Init({1, 1}, kGrey);
    // In column-major order the original (1, 1) has index 3 and the duplicate now has index 4, so
    // the list holds five cells for four positions.
    EditableGridTestAccess::StoredCells(*f.grid).push_back(duplicate);
    // Read before regenerating, while the lookup still gives the original cell.
    Ref<GridCellComponent> displaced = f.Cell(1, 1);

    f.grid->GenerateGrid();
    EXPECT_EQ(&owned->transform().parent()->gameObject(), &blue.gameObject());
    EXPECT_EQ(f.Cell(1, 1), duplicate) << "the later cell at a position takes it";
    EXPECT_FALSE(displaced) << "the displaced cell is destroyed, not left behind";
    EXPECT_EQ(f.LiveCells(), 4);
    EXPECT_EQ(f.grid->GridCells().size(), 4u);
}

TEST(GridWorldToGrid, InsideOutsideAndAMovedBoard) {
    GridFixture f;
    f.grid->transform().SetPosition({-5, -7, 0});
    Vector2Int p;
    // The board's position is taken off first: the point lies (3.5, 4.2) from the corner, which
    // rounds down to (3, 4).
    EXPECT_TRUE(f.grid->TryWorldToGrid({-5 + 3.5f, -7 + 4.2f, 0}, p));
    EXPECT_EQ(p, Vector2Int(3, 4));
    // The offset is -0.01 here. Cutting off the fraction would give column 0, so the result must
    // be rounded down to -1.
    EXPECT_FALSE(f.grid->TryWorldToGrid({-5.01f, -6, 0}, p));
    EXPECT_EQ(p.x, -1);
    EXPECT_FALSE(f.grid->TryWorldToGrid({-4, -7.2f, 0}, p));
    EXPECT_EQ(p.y, -1);
    // A cell of scale 0.9 centred at 0.5 ends at 0.95, so 0.97 lies in the gap before the next
    // cell.
    EXPECT_TRUE(f.grid->TryWorldToGrid({-5 + 0.97f, -7 + 0.97f, 0}, p)) << "a gap belongs to its cell";
    EXPECT_EQ(p, Vector2Int(0, 0));
    EXPECT_FALSE(f.grid->TryWorldToGrid({5, 0, 0}, p)) << "x = 10 is past the last column";
}

TEST(GridDecisions, ZeroCellSizeIsRefused) {
    GridFixture f;
    // With a width of 0 there is nothing to divide a world offset by, so generating and looking up
    // must both decline.
    f.grid->cellSize = {0, 1};
    f.grid->GenerateGrid();
    EXPECT_TRUE(f.grid->GridCells().empty());
    Vector2Int p;
    EXPECT_FALSE(f.grid->TryWorldToGrid({0.5f, 0.5f, 0}, p));
}

// A cell template without GridCellComponent is refused before anything is cleared: the board keeps every cell
// in its list and in the scene, and nothing of the template is left behind.
TEST(GridDecisions, CellTemplateWithoutTheCellComponentLeavesTheBoardAsItIs) {
    GridFixture f;
    f.grid->GenerateGrid();
    // A copy, not a reference, so the comparison further down is against the list as it was before
    // the second GenerateGrid.
    const auto before = f.grid->GridCells();
    ASSERT_EQ(before.size(), 100u);
    f.grid->cellPrefab = MakeTemplate("plain", R"({"name": "Plain", "components": [{"type": "SpriteRenderer"}]})");
    EXPECT_FALSE(f.grid->CellPrefabUsable());
    // The size changes as well, so a run that wasn't refused would show in the cell count.
    f.grid->gridSize = {12, 12};
    f.grid->GenerateGrid();
    EXPECT_EQ(f.grid->GridCells(), before);
    EXPECT_EQ(f.LiveCells(), 100);
    EXPECT_EQ(f.Cell(9, 9), before.back());
    EXPECT_EQ(engine::SceneManager::GetActiveScene().FindObject("Plain"), nullptr);
    f.grid->cellPrefab = CellTemplate();
    EXPECT_TRUE(f.grid->CellPrefabUsable());
}

TEST(GridDecisions, RemoveAndClearLeaveKingdomsAndObstaclesClean) {
    GridFixture f;
    Kingdom& blue = f.AddKingdom("Blue", kBlue, true);
    f.grid->gridSize = {3, 3};
    f.grid->GenerateGrid();
    f.Cell(0, 0)->SetOwner(blue);
    f.Cell(1, 0)->SetOwner(blue);
    f.Cell(2, 2)->PlaceObstacle(f.grid->breakableObstaclePrefab, f.grid->ObstacleParent(), ::ObstacleType::Breakable);
    Ref<engine::GameObject> crate = f.Cell(2, 2)->ObstacleInstance();

    f.grid->RemoveCell(f.Cell(0, 0));
    EXPECT_FALSE(f.Cell(0, 0));
    EXPECT_EQ(f.grid->GridCells().size(), 8u);
    EXPECT_EQ(blue.GetOwnedCellsCount(), 1);
    f.grid->RemoveCell(nullptr);
    EXPECT_EQ(f.grid->GridCells().size(), 8u);

    // One owned cell and one cell with an obstacle are still on the board, so clearing has to
    // release the kingdom's entry and destroy the crate too.
    f.grid->ClearGrid();
    EXPECT_TRUE(f.grid->GridCells().empty());
    EXPECT_EQ(f.LiveCells(), 0);
    EXPECT_EQ(blue.GetOwnedCellsCount(), 0);
    EXPECT_FALSE(crate);
}

TEST(GridEditMode, ASettingsChangeRegeneratesOnlyWhileNotPlaying) {
    GridFixture f;
    f.grid->gridSize = {2, 2};
    f.grid->OnValidate();
    // This update must leave the request pending and not use it up, because the next one, outside
    // play, relies on it.
    f.grid->Update();
    EXPECT_TRUE(f.grid->GridCells().empty()) << "the game is playing";
    engine::Application::SetPlaying(false);
    f.grid->Update();
    // The playing flag is global, so it is put back before any check and later tests start in play
    // mode.
    engine::Application::SetPlaying(true);
    EXPECT_EQ(f.grid->GridCells().size(), 4u);
    EXPECT_FALSE(f.grid->NeedsRebuild());
}
