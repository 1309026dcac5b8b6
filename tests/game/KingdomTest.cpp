/*
 * Tests the link that is stored twice, as a kingdom's list of owned cells and as each cell's
 * owner, together with the search for the nearest owned cells. Boards built in memory cover
 * registering, unregistering, distance order and a mismatch made by hand. The last test writes
 * small level files whose two sides disagree and expects loading to fail with a content error that
 * leaves nothing in the scene.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/content/Content.h"
#include "engine/content/ContentError.h"

#include "tests/game/GridBoardFixture.h"

using engine::Ref;

namespace {
constexpr engine::Color kBlue{0.2f, 0.4f, 1, 1};
constexpr engine::Color kRed{1, 0.2f, 0.2f, 1};

// Comparing names makes a failed check print readable lists. The order is kept, since it is part
// of what the tests expect.
std::vector<std::string> Names(const std::vector<Ref<GridCellComponent>>& cells) {
    std::vector<std::string> out;
    for (const auto& c : cells) out.push_back(c->name());
    return out;
}
}  // namespace

TEST(KingdomCells, RegisterIsIdempotentAndUnregisterIgnoresStrangers) {
    BoardFixture board;
    Kingdom& blue = board.AddKingdom("Blue", kBlue, true);
    Kingdom& red = board.AddKingdom("Red", kRed);
    GridCellComponent& cell = board.AddCell({0, 0}, &blue);
    // AddCell has already registered the cell through its owner, so this second call must not add
    // another entry.
    blue.RegisterCell(cell);
    EXPECT_EQ(blue.GetOwnedCellsCount(), 1);

    red.UnregisterCell(cell);
    EXPECT_EQ(blue.GetOwnedCellsCount(), 1);
    EXPECT_EQ(&cell.transform().parent()->gameObject(), &blue.gameObject()) << "a stranger leaves the parent alone";
    blue.RegisterCell(nullptr);
    blue.UnregisterCell(nullptr);
    EXPECT_EQ(blue.GetOwnedCellsCount(), 1);

    // A touch by red turns blue's cell neutral and doesn't hand it to red directly.
    cell.OnCellTouched(red);
    EXPECT_EQ(blue.GetOwnedCellsCount(), 0) << "a kingdom whose last cell went neutral counts 0";
}

TEST(KingdomCells, ClosebyGridsAreTheNearestOtherOwnedCells) {
    BoardFixture board;
    Kingdom& blue = board.AddKingdom("Blue", kBlue, true);
    Kingdom& red = board.AddKingdom("Red", kRed);
    GridCellComponent& house = board.AddCell({0, 0}, &blue);
    EXPECT_TRUE(blue.GetClosebyGrids(house, 2).empty()) << "only the cell itself";

    board.AddCell({3, 0}, &blue);
    // Two cells were asked for but only one other is owned, so the result is shorter than the
    // count.
    EXPECT_EQ(Names(blue.GetClosebyGrids(house, 2)), (std::vector<std::string>{"Cell_3_0"}));

    board.AddCell({1, 1}, &blue);
    board.AddCell({0, 2}, &blue);
    board.AddCell({2, 0}, &blue);
    // Distances from (0, 0) are about 1.41 to (1, 1), 2 to both (0, 2) and (2, 0), and 3 to (3,
    // 0). The tie at 2 goes to (0, 2), which was added first.
    EXPECT_EQ(Names(blue.GetClosebyGrids(house, 2)), (std::vector<std::string>{"Cell_1_1", "Cell_0_2"}));
    EXPECT_EQ(Names(blue.GetClosebyGrids(house, 3)), (std::vector<std::string>{"Cell_1_1", "Cell_0_2", "Cell_2_0"}))
        << "equal distances keep the list order";
    EXPECT_TRUE(blue.GetClosebyGrids(house, 0).empty());
    EXPECT_TRUE(blue.GetClosebyGrids(nullptr, 2).empty());

    GridCellComponent& foreign = board.AddCell({3, 1}, &red);
    // From (3, 1) the cell (3, 0) is 1 away and the next nearest, (1, 1), is 2 away.
    EXPECT_EQ(Names(blue.GetClosebyGrids(foreign, 1)), (std::vector<std::string>{"Cell_3_0"}))
        << "the cell asked about need not be the kingdom's";
}

TEST(KingdomCells, ClosebyGridsIgnoreDepth) {
    BoardFixture board;
    Kingdom& blue = board.AddKingdom("Blue", kBlue, true);
    GridCellComponent& a = board.AddCell({0, 0}, &blue);
    GridCellComponent& b = board.AddCell({1, 0}, &blue);
    GridCellComponent& c = board.AddCell({0, 1}, &blue);
    // Cell_1_0 now lies directly behind the first cell, 5 away in depth but 0 in the plane.
    // Cell_0_1 is 0.5 away, so it would win if z counted.
    b.transform().SetPosition(a.transform().position() + engine::Vector3{0, 0, 5});
    c.transform().SetPosition(a.transform().position() + engine::Vector3{0.5f, 0, 0});
    EXPECT_EQ(Names(blue.GetClosebyGrids(a, 1)), (std::vector<std::string>{"Cell_1_0"}));
}

TEST(KingdomCells, OwnershipProblemNamesAMismatch) {
    BoardFixture board;
    Kingdom& blue = board.AddKingdom("Blue", kBlue, true);
    Kingdom& red = board.AddKingdom("Red", kRed);
    GridCellComponent& cell = board.AddCell({0, 0}, &blue);
    EXPECT_EQ(blue.OwnershipProblem(), "");
    // Only the cell's side changes. Blue's list still holds the cell, which is the mismatch to be
    // named.
    cell.owner = red;  // as a hand-edited level might store it
    EXPECT_NE(blue.OwnershipProblem().find("Cell_0_0"), std::string::npos) << blue.OwnershipProblem();
}

TEST(KingdomCells, ALevelWhoseTwoSidesDisagreeIsReportedAsBadContent) {
    // `cellOwner` and `listed` are pasted into the JSON unchanged, so the quotes inside the raw
    // strings belong to the value and null goes without them.
    struct Case {
        const char* name;
        const char* cellOwner;
        const char* listed;
        const char* expected;
    };
    const Case cases[] = {
        {"listed but owned by none", "null", R"(["@c0"])", "whose owner is none"},
        {"owned but not listed", R"("@blue")", "[]", "does not list it"},
        {"listed twice", R"("@blue")", R"(["@c0", "@c0"])", "twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture board;
        const auto dir = std::filesystem::temp_directory_path() / "kingdom_content_test";
        std::filesystem::create_directories(dir);
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before it is loaded.
        std::ofstream(dir / "level.json") << R"({"objects": [
            {"name": "Blue", "id": "blue", "components": [{"type": "Kingdom", "settings": {"ownedCells": )"
                                          << c.listed << R"(}}]},
            {"name": "Cell_0_0", "id": "c0", "components": [
                {"type": "SpriteRenderer"},
                {"type": "GridCellComponent", "settings": {"owner": )"
                                          << c.cellOwner << R"(}}]}]})";
        // Stays empty if loading doesn't throw, and then both searches for text below fail.
        std::string message;
        try {
            engine::Content::LoadSceneFile((dir / "level.json").string(), engine::SceneManager::GetActiveScene());
        } catch (const engine::ContentError& e) {
            message = e.what();
        }
        // Removed before the checks and outside the try block, so a caught content error doesn't
        // leave the directory behind for the next case.
        std::filesystem::remove_all(dir);
        EXPECT_NE(message.find("ownedCells: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_EQ(engine::SceneManager::GetActiveScene().FindObject("Blue"), nullptr) << "the level is refused whole";
    }
}
