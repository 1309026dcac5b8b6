/*
 * Checks how a board cell changes owner, carries obstacles and buildings, and pulses while a
 * building is being placed. BoardFixture supplies the board and counts owner-switched events, and
 * cells are driven by direct calls or by raising the static placement events. A touch moves
 * ownership one step, from an owner to neutral or from neutral to the toucher. Cells subscribe to
 * the placement events on their first frame, so the pulse tests step the driver before raising
 * one. A cell rests at scale (0.9, 0.9, 1), and a captured one ends at 0.9 on all three axes.
 */
#include <gtest/gtest.h>

#include "engine/tween/Tweens.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "tests/game/GridBoardFixture.h"

using engine::Color;
using engine::Ref;
using engine::Vector3;

namespace {
constexpr Color kBlue{0.2f, 0.4f, 1, 1};
constexpr Color kRed{1, 0.2f, 0.2f, 1};
// Alpha 0: the sprite of a neutral cell is expected to be invisible.
constexpr Color kClear{1, 1, 1, 0};

// A building component that stays inactive and does nothing on its own.
class InertBuilding : public Building {
public:
    InertBuilding() { isDebug = false; }
};
}  // namespace

// Each row touches one cell once. An enemy cell touched by the player goes to None with 1 event,
// not straight to Player. A touch with no kingdom on a neutral cell leaves the owner as it was and
// still counts 1 event, while a touch by the owner or on a blocked cell counts 0.
TEST(CellTouch, MovesOneStepTowardTheToucher) {
    enum class Who { None, Player, Enemy };
    enum class Block { Free, Building, Unbreakable };
    struct Case {
        const char* name;
        Who start;
        Block block;
        Who toucher;
        Who expected;
        int events;
    };
    const Case cases[] = {
        {"own kingdom's touch changes nothing", Who::Player, Block::Free, Who::Player, Who::Player, 0},
        {"enemy cell becomes neutral", Who::Enemy, Block::Free, Who::Player, Who::None, 1},
        {"neutral cell becomes the toucher's", Who::None, Block::Free, Who::Enemy, Who::Enemy, 1},
        {"touch with no kingdom turns an owned cell neutral", Who::Player, Block::Free, Who::None, Who::None, 1},
        {"touch with no kingdom on a neutral cell still raises", Who::None, Block::Free, Who::None, Who::None, 1},
        {"a building keeps the cell", Who::Enemy, Block::Building, Who::Player, Who::Enemy, 0},
        {"an unbreakable obstacle keeps the cell", Who::None, Block::Unbreakable, Who::Enemy, Who::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture board;
        Kingdom& player = board.AddKingdom("Blue", kBlue, true);
        Kingdom& enemy = board.AddKingdom("Red", kRed);
        // None maps to an empty ref, which stands for a neutral cell as well as for a touch
        // without a kingdom.
        auto kingdomOf = [&](Who w) -> Ref<Kingdom> {
            return w == Who::Player ? Ref<Kingdom>(player) : w == Who::Enemy ? Ref<Kingdom>(enemy) : Ref<Kingdom>();
        };
        GridCellComponent& cell = board.AddCell({0, 0}, kingdomOf(c.start).Get());
        if (c.block == Block::Building) {
            auto& b = engine::CreateGameObject("House").AddComponent<InertBuilding>();
            cell.OnBuildingPlaced(Ref<Building>(b));
        }
        if (c.block == Block::Unbreakable) board.AddObstacle(cell, ::ObstacleType::Unbreakable, 2, 2);

        cell.OnCellTouched(kingdomOf(c.toucher));

        EXPECT_EQ(cell.GetOwner(), kingdomOf(c.expected));
        EXPECT_EQ(board.ownerSwitchedEvents, c.events);
        // The cell's owner and the kingdoms' lists record the same fact and have to agree. The
        // cell must be in the list of its expected owner and in no other; when None is expected,
        // neither kingdom may list it.
        for (Kingdom* k : {&player, &enemy}) {
            const bool listed = std::find(k->OwnedCells().begin(), k->OwnedCells().end(),
                                          Ref<GridCellComponent>(cell)) != k->OwnedCells().end();
            EXPECT_EQ(listed, kingdomOf(c.expected) == Ref<Kingdom>(*k)) << k->displayName;
        }
    }
}

// Follows one cell through two touches. Parent, colour, outline, fill, owned list and event count
// have to change within the call itself; just the capture punch needs frames to settle.
TEST(CellTouch, EnemyCellPassesThroughNeutralToTheToucher) {
    BoardFixture board;
    Kingdom& player = board.AddKingdom("Blue", kBlue, true);
    Kingdom& enemy = board.AddKingdom("Red", kRed);
    GridCellComponent& cell = board.AddCell({2, 3}, &enemy);
    board.driver.Step();
    ASSERT_EQ(&cell.transform().parent()->gameObject(), &enemy.gameObject());

    cell.OnCellTouched(player);
    EXPECT_FALSE(cell.GetOwner());
    EXPECT_EQ(enemy.GetOwnedCellsCount(), 0);
    EXPECT_EQ(cell.transform().parent(), board.neutralParent) << "a lost cell goes under the cellBaseParent";
    EXPECT_EQ(cell.spriteRenderer->color, kClear);
    EXPECT_FALSE(BoardFixture::OutlineShown(cell));
    ExpectScale(BoardFixture::Fill(cell).localScale, Vector3::one());
    EXPECT_EQ(board.ownerSwitchedEvents, 1);

    cell.OnCellTouched(player);
    EXPECT_EQ(cell.GetOwner(), Ref<Kingdom>(player));
    ASSERT_EQ(player.GetOwnedCellsCount(), 1);
    EXPECT_EQ(player.OwnedCells().back(), Ref<GridCellComponent>(cell));
    EXPECT_EQ(&cell.transform().parent()->gameObject(), &player.gameObject());
    EXPECT_EQ(cell.spriteRenderer->color, kBlue);
    EXPECT_TRUE(BoardFixture::OutlineShown(cell));
    EXPECT_EQ(board.ownerSwitchedEvents, 2);
    EXPECT_TRUE(engine::Tweens::IsTweening(cell.transform())) << "the capture punches the cell";
    board.driver.StepSeconds(0.25f);
    ExpectScale(cell.transform().localScale, {0.9f, 0.9f, 0.9f});
}

// Both cells settle at the same transform scale, so the outline and the smaller fill are what set
// the player's cell apart.
TEST(CellTouch, OutlineAndFillScaleMarkOnlyThePlayersCells) {
    BoardFixture board;
    Kingdom& player = board.AddKingdom("Blue", kBlue, true);
    Kingdom& enemy = board.AddKingdom("Red", kRed);
    GridCellComponent& mine = board.AddCell({0, 0});
    GridCellComponent& theirs = board.AddCell({1, 0});
    mine.OnCellTouched(player);
    theirs.OnCellTouched(enemy);
    EXPECT_TRUE(BoardFixture::OutlineShown(mine));
    ExpectScale(BoardFixture::Fill(mine).localScale, {0.9f, 0.9f, 0.9f});
    EXPECT_FALSE(BoardFixture::OutlineShown(theirs));
    ExpectScale(BoardFixture::Fill(theirs).localScale, Vector3::one());
    board.driver.StepSeconds(0.25f);
    ExpectScale(mine.transform().localScale, {0.9f, 0.9f, 0.9f});
    ExpectScale(theirs.transform().localScale, {0.9f, 0.9f, 0.9f});
}

// Two hits break the obstacle: the first leaves a count of 1, the second removes it, and the third
// touch is the one that takes the cell. The breaking touch does not capture as well, and no owner
// event is raised before the third.
TEST(CellTouch, BreakableObstacleTakesTheTouchesUntilItBreaks) {
    BoardFixture board;
    Kingdom& enemy = board.AddKingdom("Red", kRed);
    GridCellComponent& cell = board.AddCell({0, 0});
    Obstacle& obstacle = board.AddObstacle(cell, ::ObstacleType::Breakable, 2, 2);

    cell.OnCellTouched(enemy);
    EXPECT_EQ(cell.ObstacleType(), ::ObstacleType::Breakable);
    EXPECT_EQ(obstacle.CurrentHitCount(), 1);
    EXPECT_FALSE(cell.GetOwner());

    cell.OnCellTouched(enemy);
    EXPECT_EQ(cell.ObstacleType(), ::ObstacleType::None);
    EXPECT_EQ(obstacle.ObstacleType(), ::ObstacleType::None);
    EXPECT_FALSE(cell.Unusable());
    EXPECT_FALSE(cell.ObstacleInstance());
    // The object is switched off but still exists, so the reference taken above can be read.
    EXPECT_FALSE(obstacle.gameObject().activeSelf());
    EXPECT_FALSE(cell.GetOwner());
    EXPECT_EQ(board.ownerSwitchedEvents, 0);

    cell.OnCellTouched(enemy);
    EXPECT_EQ(cell.GetOwner(), Ref<Kingdom>(enemy));
    EXPECT_EQ(board.ownerSwitchedEvents, 1);
}

// The fields are set by hand so that the cell reports a breakable obstacle while its instance has
// no Obstacle component. With nothing to count the hit, the touch must neither clear the type nor
// take the cell.
TEST(CellTouch, BreakableCellWithoutObstacleComponentChangesNothing) {
    BoardFixture board;
    Kingdom& enemy = board.AddKingdom("Red", kRed);
    GridCellComponent& cell = board.AddCell({0, 0});
    cell.obstacleType = ::ObstacleType::Breakable;
    cell.obstacleInstance = engine::CreateGameObject("Rock");
    cell.OnCellTouched(enemy);
    EXPECT_EQ(cell.ObstacleType(), ::ObstacleType::Breakable);
    EXPECT_FALSE(cell.GetOwner());
    EXPECT_EQ(board.ownerSwitchedEvents, 0);
}

// A cell accepts a building when its owner matches the asker and no building stands on it. The
// computer's check also refuses the player's kingdom, even on that kingdom's own cell.
TEST(CellPlaceability, PlayerAndComputerTests) {
    BoardFixture board;
    Kingdom& player = board.AddKingdom("Blue", kBlue, true);
    Kingdom& red = board.AddKingdom("Red", kRed);
    Kingdom& green = board.AddKingdom("Green", {0.2f, 0.8f, 0.2f, 1});
    GridCellComponent& neutral = board.AddCell({0, 0});
    GridCellComponent& mine = board.AddCell({1, 0}, &player);
    GridCellComponent& reds = board.AddCell({2, 0}, &red);
    GridCellComponent& built = board.AddCell({3, 0}, &player);
    built.OnBuildingPlaced(Ref<Building>(engine::CreateGameObject("B").AddComponent<InertBuilding>()));

    EXPECT_FALSE(neutral.IsBuildingPlaceableByPlayer());
    EXPECT_FALSE(neutral.IsBuildingPlaceableByAI(red));
    EXPECT_TRUE(mine.IsBuildingPlaceableByPlayer());
    EXPECT_FALSE(mine.IsBuildingPlaceableByAI(player)) << "the player's cells are never the computer's";
    EXPECT_FALSE(reds.IsBuildingPlaceableByPlayer());
    EXPECT_TRUE(reds.IsBuildingPlaceableByAI(red));
    EXPECT_FALSE(reds.IsBuildingPlaceableByAI(green));
    EXPECT_FALSE(built.IsBuildingPlaceableByPlayer());
    EXPECT_TRUE(built.GetBuilding());

    // Removing the building frees the cell and leaves its owner alone, so the player can build
    // there again.
    built.OnBuildingDestroyed();
    EXPECT_FALSE(built.GetBuilding());
    EXPECT_TRUE(built.IsBuildingPlaceableByPlayer());
}

TEST(CellPlacementPulse, NeutralAndPlayerCellsPulseAndSettleBack) {
    BoardFixture board;
    Kingdom& player = board.AddKingdom("Blue", kBlue, true);
    Kingdom& red = board.AddKingdom("Red", kRed);
    GridCellComponent& neutral = board.AddCell({0, 0});
    GridCellComponent& mine = board.AddCell({1, 0}, &player);
    GridCellComponent& reds = board.AddCell({2, 0}, &red);
    board.driver.Step();  // first frame: the cells subscribe

    Building::OnBuildingPlacementStart.Raise();
    EXPECT_TRUE(neutral.IsPulsing());
    EXPECT_TRUE(mine.IsPulsing());
    EXPECT_FALSE(reds.IsPulsing());
    board.driver.StepSeconds(0.25f);
    // After 0.25 s the pulsing cells have grown to full size, while red's cell keeps its resting
    // scale.
    ExpectScale(neutral.transform().localScale, Vector3::one(), 1e-3f);
    ExpectScale(reds.transform().localScale, {0.9f, 0.9f, 1});

    Building::OnBuildingPlacementComplete.Raise();
    // The flag drops at once, but the scale gets another 0.125 s to return to rest.
    EXPECT_FALSE(neutral.IsPulsing());
    board.driver.StepSeconds(0.125f);
    ExpectScale(neutral.transform().localScale, {0.9f, 0.9f, 1});
    ExpectScale(mine.transform().localScale, {0.9f, 0.9f, 1});
    ExpectScale(reds.transform().localScale, {0.9f, 0.9f, 1});
}

// The stop has to follow which cells began to pulse, not who owns them at completion. Going by
// owner, the cell red took would be passed over and go on pulsing, and the cell red lost would be
// stopped without having started.
TEST(CellPlacementPulse, OwnerChangesDuringThePlacementLeaveNoCellPulsingOrShrunkToNothing) {
    BoardFixture board;
    Kingdom& player = board.AddKingdom("Blue", kBlue, true);
    Kingdom& red = board.AddKingdom("Red", kRed);
    GridCellComponent& takenByRed = board.AddCell({0, 0});
    GridCellComponent& lostByRed = board.AddCell({1, 0}, &red);
    board.driver.Step();

    Building::OnBuildingPlacementStart.Raise();
    // Half of the time to full size, so the touch catches the first cell in mid-pulse and the
    // capture punch and the pulse meet on the same scale.
    board.driver.StepSeconds(0.125f);
    takenByRed.OnCellTouched(red);
    lostByRed.OnCellTouched(player);  // now neutral, but it never pulsed
    Building::OnBuildingPlacementComplete.Raise();
    board.driver.StepSeconds(1);

    EXPECT_FALSE(takenByRed.IsPulsing()) << "a pulse stops whatever the owner has become";
    ExpectScale(takenByRed.transform().localScale, {0.9f, 0.9f, 0.9f});
    // Falling to neutral does not punch the cell, so z is still 1 here, against 0.9 for the
    // captured cell above.
    ExpectScale(lostByRed.transform().localScale, {0.9f, 0.9f, 1});
}

// SetOwner takes null to clear a cell, and the colour, outline and fill follow just as they do
// after a touch. A breakable obstacle gives way to the new owner, while an unbreakable one blocks
// the call.
TEST(CellEditing, SetOwnerAndPlaceObstacle) {
    BoardFixture board;
    Kingdom& player = board.AddKingdom("Blue", kBlue, true);
    GridCellComponent& cell = board.AddCell({0, 0}, &player);
    EXPECT_TRUE(BoardFixture::OutlineShown(cell));

    cell.SetOwner(nullptr);
    EXPECT_FALSE(cell.GetOwner());
    EXPECT_EQ(player.GetOwnedCellsCount(), 0);
    EXPECT_EQ(cell.spriteRenderer->color, kClear);
    EXPECT_FALSE(BoardFixture::OutlineShown(cell));
    ExpectScale(BoardFixture::Fill(cell).localScale, Vector3::one());

    Obstacle& rock = board.AddObstacle(cell, ::ObstacleType::Breakable, 2, 2);
    // Watches the object itself: the cell reports None at once, but the object's end is checked
    // after a frame.
    Ref<engine::GameObject> rockObject(rock.gameObject());
    cell.SetOwner(player);
    EXPECT_EQ(cell.ObstacleType(), ::ObstacleType::None) << "painting an owner removes a breakable obstacle";
    EXPECT_EQ(cell.GetOwner(), Ref<Kingdom>(player));
    board.driver.Step();
    EXPECT_FALSE(rockObject);

    GridCellComponent& blocked = board.AddCell({1, 0});
    board.AddObstacle(blocked, ::ObstacleType::Unbreakable, 1, 1);
    blocked.SetOwner(player);
    EXPECT_FALSE(blocked.GetOwner()) << "an unusable cell is not painted";

    // An empty template still clears what the cell held: the type passed in is not stored, and the
    // earlier unbreakable obstacle no longer blocks the cell.
    blocked.PlaceObstacle(engine::Template{}, nullptr, ::ObstacleType::Unbreakable);
    EXPECT_EQ(blocked.ObstacleType(), ::ObstacleType::None) << "no template: no obstacle";
    EXPECT_FALSE(blocked.Unusable());
}

// The cell on its own, with no placement and no snap (BuildingSnap in PlacementTest runs the snap).
TEST(CellBuilding, ACellTurnedNeutralStillTakesABuildingAndThenNeverChanges) {
    BoardFixture board;
    Kingdom& player = board.AddKingdom("Blue", kBlue, true);
    Kingdom& red = board.AddKingdom("Red", kRed);
    GridCellComponent& cell = board.AddCell({0, 0}, &player);
    cell.OnCellTouched(red);
    auto& b = engine::CreateGameObject("House").AddComponent<InertBuilding>();
    // Red's touch has just turned the player's cell neutral. OnBuildingPlaced does not require an
    // owner, so the building is still accepted.
    cell.OnBuildingPlaced(Ref<Building>(b));
    EXPECT_FALSE(cell.GetOwner());
    EXPECT_TRUE(cell.Unusable());
    // Without the building this touch would make the neutral cell red's.
    cell.OnCellTouched(red);
    EXPECT_FALSE(cell.GetOwner()) << "a cell with a building never changes";
}
