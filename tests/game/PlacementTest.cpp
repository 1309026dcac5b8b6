/*
 * Plays card purchases through scripted pointer input and checks the coins, cells, cards, sounds
 * and building state that follow. The release, snap, drag and level-end tests step a
 * PurchaseFixture until its cards are shown, script the pointer and wait for placementCompletes to
 * rise. At that moment the snap or the flight back is still running, so later checks step past it
 * first. The last two tests use no cards: they take a building straight from the pool and place or
 * touch it by direct calls. Each test or table row builds its own fixture, so coins and counters
 * start afresh.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Registry.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "tests/game/PlacementFixture.h"

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_REGISTER_COMPONENT(ProbeBuilding);

namespace {

// Steps until `done` holds (at most `frames` frames); false when it never did.
bool StepUntil(PurchaseFixture& f, const std::function<bool()>& done, int frames = 200) {
    // The condition is tested before each step, so one that already holds costs no frame.
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        f.Step();
    }
    // This last test covers the final step: with frames at 4, the condition is read up to five
    // times around four steps.
    return done();
}

// The tolerance bounds the length of the whole difference, not each axis: being off by 0.0008 on
// both x and y gives about 0.0011 and fails the default.
bool Near(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) { return Vector3::Distance(a, b) <= tolerance; }

}  // namespace

// Every row starts with 100 coins and a building that costs 10, so a purchase must leave 90 and a
// refusal 100.
TEST(BuildingRelease, OnlyADraggedBuildingOverAFreeCellOfThePlayerIsPlaced) {
    // Tap is a way of pressing rather than a place: the pointer goes down on the card and up again
    // with no move between.
    enum class Target { Free, Neutral, Enemy, Obstacle, Occupied, OffBoard, Tap };
    struct Case {
        const char* name;
        Target target;
        engine::PlatformKind platform;
        bool placed;
    };
    // The two Tap rows share one input and differ only in platform: a held mouse click buys
    // without a move, while a finger has to move first.
    const Case cases[] = {
        {"free cell of the player", Target::Free, engine::PlatformKind::Desktop, true},
        {"neutral cell", Target::Neutral, engine::PlatformKind::Desktop, false},
        {"computer kingdom's cell", Target::Enemy, engine::PlatformKind::Desktop, false},
        {"player's cell with an obstacle", Target::Obstacle, engine::PlatformKind::Desktop, false},
        {"player's cell that carries a building", Target::Occupied, engine::PlatformKind::Desktop, false},
        {"off the board", Target::OffBoard, engine::PlatformKind::Desktop, false},
        {"finger tap with no move, over a free cell", Target::Tap, engine::PlatformKind::Android, false},
        {"mouse click held over a free cell", Target::Tap, engine::PlatformKind::Desktop, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseFixture f({.coins = 100, .buildingCount = 1, .cost = 10, .platform = c.platform});
        f.StepSeconds(0.5f);
        auto cards = f.ShownCards();
        // Stops the row here if no card is shown, because the next line indexes the list.
        ASSERT_EQ(cards.size(), 1u);
        const Ref<BuildingCard> card = cards[0];
        GridCellComponent* cell = nullptr;
        if (c.target == Target::Tap) {
            // The single card sits in the middle of the row: the building appears 2.5 units above the finger,
            // over the free cell below the board's middle row.
            f.Script({{0, "down", PurchaseFixture::CardCenter(*card)}, {0.1, "up", std::nullopt}});
            // Three frames of 1/64 s are about 0.05 s, well before the release at 0.1 s, so the
            // building is still in placement and can be looked up.
            f.Step(3);
            const Ref<ProbeBuilding> hovering = f.BuildingInPlacement();
            ASSERT_TRUE(hovering);
            // Proves that the building hovers over a free cell, so the refusal on Android comes
            // from the missing move and not from a bad spot.
            ASSERT_TRUE(
                f.freeCell2->GetComponent<engine::Collider2D>()->OverlapPoint(hovering->transform().position()));
            cell = f.freeCell2;
        } else {
            // OffBoard leaves the pointer null, which selects FingerOffBoard below and skips the
            // cell check at the end of the row.
            cell = c.target == Target::Free       ? f.freeCell
                   : c.target == Target::Neutral  ? f.neutralCell
                   : c.target == Target::Enemy    ? f.enemyCell
                   : c.target == Target::Obstacle ? f.obstacleCell
                   : c.target == Target::Occupied ? f.occupiedCell
                                                  : nullptr;
            f.DragCardTo(*card, cell ? f.FingerFor(*cell) : f.FingerOffBoard());
        }
        // Completion is counted for refused placements as well as accepted ones, so both kinds of
        // row can wait on it.
        ASSERT_TRUE(StepUntil(f, [&] { return f.placementCompletes == 1; }));
        EXPECT_EQ(f.placementStarts, 1);
        auto all = f.Buildings();
        // A refused building is still listed here because it has yet to return to the pool. The
        // reference taken now allows its later state to be checked.
        ASSERT_EQ(all.size(), 1u);
        const Ref<ProbeBuilding> building = all[0];
        EXPECT_FALSE(building->IsBeingPlaced());

        if (c.placed) {
            // Paid at the release, while the snap runs; a new card is dealt at once.
            EXPECT_EQ(f.Coins(), 90);
            EXPECT_EQ(f.SavedCoins(), 90);
            // Payment and activation are separate steps: the coins are gone already, but the
            // building becomes active only after the snap.
            EXPECT_FALSE(building->IsActive());
            // The cell must refuse other buildings from the release on, even though its own is not
            // active yet.
            EXPECT_FALSE(cell->IsBuildingPlaceableByPlayer());
            ASSERT_EQ(f.ShownCards().size(), 1u);
            // Long enough for the 0.15 s snap and the effects after it, since the scale and colour
            // checks below need them finished.
            f.StepSeconds(0.6f);
            EXPECT_TRUE(building->IsActive());
            EXPECT_EQ(building->activations, 1);
            EXPECT_EQ(building->GetOwner(), Ref<Kingdom>(*f.player));
            EXPECT_EQ(building->GetGridCell(), Ref<GridCellComponent>(*cell));
            EXPECT_EQ(cell->GetBuilding(), Ref<Building>(building));
            EXPECT_TRUE(Near(building->transform().position(), cell->transform().position()));
            EXPECT_TRUE(Near(building->transform().localScale, Vector3::one()));
            EXPECT_EQ(building->gameObject().GetComponentInChildren<engine::SpriteRenderer>()->color,
                      engine::Color::white());
            EXPECT_EQ(f.EffectsHeard("placed"), 1);
        } else {
            // Covers the 0.25 s flight back and the card's pop-in of at most 0.16 s, about 0.41 s
            // together.
            f.StepSeconds(0.6f);
            EXPECT_EQ(f.Coins(), 100);
            EXPECT_EQ(f.SavedCoins(), 100);
            EXPECT_EQ(building->activations, 0);
            EXPECT_FALSE(building->gameObject().activeSelf()) << "the building goes back to the pool";
            EXPECT_EQ(f.EffectsHeard("placed"), 0);
            // The occupied cell is exempt because it carried a building before the drag; the other
            // cells must still be empty.
            if (cell) EXPECT_TRUE(!cell->GetBuilding() || cell == f.occupiedCell);
        }
        // The list is read again because a purchase puts a new card in the row, while a refusal
        // brings the old one back. Either way one full-size card must be ready for use.
        cards = f.ShownCards();
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_TRUE(Near(cards[0]->transform().localScale, Vector3::one()));
        EXPECT_EQ(cards[0]->IsPlacementStarted(), false);
    }
}

// The order matters here: the card stays hidden for the whole flight, and its pop-in starts only
// when the building is gone, so the two are not shown together.
TEST(BuildingRelease, FlyBackEndsOnTheCardWhichThenPopsIn) {
    PurchaseFixture f({.coins = 100, .buildingCount = 1});
    f.StepSeconds(0.5f);
    const Ref<BuildingCard> card = f.ShownCards().at(0);
    // The card's position is in screen coordinates and the building's is in the world, so the
    // card's is converted before the two are compared.
    const Vector3 cardWorld = f.camera->ScreenToWorldPoint(card->transform().position());
    f.DragCardTo(*card, f.FingerFor(*f.enemyCell));
    ASSERT_TRUE(StepUntil(f, [&] { return f.placementCompletes == 1; }));
    const Ref<ProbeBuilding> building = f.Buildings().at(0);
    EXPECT_FALSE(card->gameObject().activeSelf()) << "hidden while its building flies back";
    // At 1/64 s a frame the flight takes 16 frames, so after 14 the building is nearly there but
    // still out of the pool. About two frames remain, which is why a limit of 4 is enough for the
    // wait below.
    f.Step(14);  // 0.22 s of the 0.25 s flight
    EXPECT_FALSE(card->gameObject().activeSelf());
    EXPECT_TRUE(building->gameObject().activeSelf());
    const Vector3 p = building->transform().position();
    EXPECT_LT(Vector2::Distance({p.x, p.y}, {cardWorld.x, cardWorld.y}), 0.1f) << "it flies to the card";
    EXPECT_EQ(p.z, 0) << "in the board's plane";
    // At the end of the flight the building goes back to the pool and the card pops in.
    ASSERT_TRUE(StepUntil(
        f, [&] { return !building->gameObject().activeSelf(); }, 4));
    EXPECT_TRUE(card->gameObject().activeSelf());
    // Catches the pop-in near its start; a card that came back at full size would fail here.
    EXPECT_LT(card->transform().localScale.x, 0.5f);
    f.StepSeconds(0.16f);
    EXPECT_TRUE(Near(card->transform().localScale, Vector3::one()));
}

// Both buildings are dropped on one cell while neither is active, so only a claim made at the
// first release can turn the second away.
TEST(BuildingSnap, TheCellIsTakenAtTheRelease) {
    PurchaseFixture f({.coins = 100, .buildingCount = 2});
    f.StepSeconds(0.6f);
    // Read once, before the first purchase: the second drag takes cards[1] from this list, so it
    // uses a card dealt at the start and not the one that replaces the first.
    auto cards = f.ShownCards();
    ASSERT_EQ(cards.size(), 2u);
    f.DragCardTo(*cards[0], f.FingerFor(*f.freeCell));
    ASSERT_TRUE(StepUntil(f, [&] { return f.placementCompletes == 1; }));
    const Ref<ProbeBuilding> first = f.Buildings().at(0);
    EXPECT_EQ(f.Coins(), 90);

    // A second purchase dropped on the same cell before the first building's 0.15 s snap ends.
    const Ref<BuildingCard> other = cards[1];
    // The whole second drag lasts 0.06 s, about 4 frames against the snap's 10, so its release
    // falls while the first building is still snapping.
    f.Script({{0, "down", PurchaseFixture::CardCenter(*other)},
              {0.02, "move", f.FingerFor(*f.freeCell)},
              {0.06, "up", std::nullopt}});
    ASSERT_TRUE(StepUntil(
        f, [&] { return f.placementCompletes == 2; }, 12));
    EXPECT_FALSE(first->IsActive()) << "the first snap still runs";
    EXPECT_EQ(f.placementStarts, 2);
    EXPECT_EQ(f.Coins(), 90) << "the second building costs nothing";
    f.StepSeconds(0.6f);
    // Checked after both animations are over: the refused building must not have replaced the
    // first one in the cell.
    EXPECT_EQ(f.freeCell->GetBuilding(), Ref<Building>(first));
    EXPECT_EQ(f.Buildings().size(), 1u) << "the second building went back to the pool";
    EXPECT_EQ(f.ShownCards().size(), 2u);
}

// The owner is fixed at the release and not read from the cell at activation. Here the cell goes
// to the enemy during the snap, yet the building still becomes active for the player.
TEST(BuildingSnap, ActivatesWithTheOwnerOfTheRelease) {
    PurchaseFixture f({.coins = 100, .buildingCount = 1});
    f.StepSeconds(0.5f);
    f.DragCardTo(*f.ShownCards().at(0), f.FingerFor(*f.freeCell));
    ASSERT_TRUE(StepUntil(f, [&] { return f.placementCompletes == 1; }));
    const Ref<ProbeBuilding> building = f.Buildings().at(0);
    // During the snap a troop's touch no longer changes the cell; the editor's owner change still does.
    f.freeCell->OnCellTouched(*f.enemy);
    EXPECT_EQ(f.freeCell->Owner(), Ref<Kingdom>(*f.player));
    f.freeCell->SetOwner(*f.enemy);
    // Twice the 0.15 s snap, so activation has happened by the checks below.
    f.StepSeconds(0.3f);
    EXPECT_TRUE(building->IsActive());
    EXPECT_EQ(building->GetOwner(), Ref<Kingdom>(*f.player));
    EXPECT_EQ(building->GetGridCell(), Ref<GridCellComponent>(*f.freeCell));
}

// The sound marks the change from being over no placeable cell to being over one. Passing through
// the gap therefore makes the next cell sound again, while a direct step between two free cells
// stays silent.
TEST(BuildingDrag, PlaceableSoundPlaysOnceForEachArrival) {
    PurchaseFixture f({.coins = 100, .buildingCount = 1});
    f.StepSeconds(0.5f);
    const Vector3 free = f.freeCell->transform().position();
    const Vector3 free2 = f.freeCell2->transform().position();
    const Vector3 gap{free.x, (free.y + free2.y) * 0.5f, 0};  // between two placeable cells
    struct Stage {
        const char* name;
        Vector2 finger;
        int heard;  // placeable sounds so far
    };
    // The single card sits under the free cell below the middle row, so the building appears over it.
    const Stage stages[] = {
        {"appears over a free cell while the button is held", PurchaseFixture::CardCenter(*f.ShownCards().at(0)), 1},
        {"off the board", f.FingerOffBoard(), 1},
        {"arrives over a free cell", f.FingerFor(*f.freeCell), 2},
        {"moves inside it", f.FingerFor(free + Vector3{0.2f, 0.2f, 0}), 2},
        {"the gap between two free cells", f.FingerFor(gap), 2},
        {"the next free cell", f.FingerFor(*f.freeCell2), 3},
        {"straight to the adjacent free cell", f.FingerFor(*f.freeCell), 3},
        {"a neutral cell", f.FingerFor(*f.neutralCell), 3},
        {"back over the free cell", f.FingerFor(*f.freeCell), 4},
    };
    // Turns the stages into one pointer script: the first is the press, the rest are moves, 0.1 s
    // apart.
    std::vector<PurchaseFixture::Pointer> script;
    double t = 0;
    for (const Stage& s : stages) {
        script.push_back({t, t == 0 ? "down" : "move", s.finger});
        t += 0.1;
    }
    // After nine stages t is about 0.9 s. The release comes while the building is over the free
    // cell, so the test ends in a real placement.
    script.push_back({t, "up", std::nullopt});
    f.Script(script);
    // Steps in time with the script, one stage's 0.1 s at a time. The counts are running totals,
    // so one sound too many or too few also shows in the stages after it.
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        f.StepSeconds(0.1f);
        EXPECT_EQ(f.EffectsHeard("placeable"), s.heard);
        // The loop runs over references, so comparing addresses picks out the third stage, the
        // arrival over the free cell.
        if (&s == &stages[2]) {
            // While the building follows the finger the neutral cells and the player's pulse; others do not.
            EXPECT_TRUE(f.freeCell->IsPulsing());
            EXPECT_TRUE(f.neutralCell->IsPulsing());
            EXPECT_TRUE(f.obstacleCell->IsPulsing());
            EXPECT_FALSE(f.enemyCell->IsPulsing());
            const Ref<ProbeBuilding> building = f.BuildingInPlacement();
            ASSERT_TRUE(building);
            EXPECT_TRUE(building->Dragging());
            // The building is held 2.5 world units above the pointer, so the pointer's position is
            // converted before the lift is added.
            EXPECT_NEAR(building->transform().position().y,
                        f.camera->ScreenToWorldPoint(engine::Mouse::position()).y + 2.5f, 1e-3f);
        }
    }
    ASSERT_TRUE(StepUntil(f, [&] { return f.placementCompletes == 1; }));
    // Still 4: the release over a cell that was already reached is not a new arrival.
    EXPECT_EQ(f.EffectsHeard("placeable"), 4);
    EXPECT_FALSE(f.freeCell->IsPulsing());
    EXPECT_FALSE(f.neutralCell->IsPulsing());
    f.StepSeconds(0.3f);
    EXPECT_EQ(f.freeCell->GetBuilding(), Ref<Building>(f.Buildings().at(0)));
}

// On Android the building can hover over a placeable cell without being dragged. The sound waits
// for the drag, so resting there stays silent.
TEST(BuildingDrag, HoveringBeforeTheFirstMovePlaysNothingUntilItMoves) {
    PurchaseFixture f({.coins = 100, .buildingCount = 1, .platform = engine::PlatformKind::Android});
    f.StepSeconds(0.5f);
    const Vector2 press = PurchaseFixture::CardCenter(*f.ShownCards().at(0));
    // The building appears over a free cell while the finger rests, then the finger moves a little.
    f.Script({{0, "down", press}, {0.3, "move", press + Vector2{4, 0}}, {0.5, "up", std::nullopt}});
    // Stops at 0.25 s, before the move at 0.3 s; the next 0.1 s step goes past it to 0.35 s.
    f.StepSeconds(0.25f);
    const Ref<ProbeBuilding> building = f.BuildingInPlacement();
    ASSERT_TRUE(building);
    EXPECT_FALSE(building->Dragging());
    EXPECT_EQ(f.EffectsHeard("placeable"), 0);
    f.StepSeconds(0.1f);
    EXPECT_TRUE(building->Dragging());
    EXPECT_EQ(f.EffectsHeard("placeable"), 1);
    ASSERT_TRUE(StepUntil(f, [&] { return f.placementCompletes == 1; }));
    EXPECT_EQ(f.EffectsHeard("placeable"), 1);
    // A move of 4 pixels is enough to make the press a drag, so the release buys the building,
    // unlike the finger tap in the release table.
    EXPECT_EQ(f.Coins(), 90);
}

// A level end raised during a placement neither cancels it nor is remembered: the building still
// becomes active. Only a raise that comes after activation stops it, and one more raise changes
// nothing.
TEST(BuildingLevelEnd, APlacementUnderWayStillCompletesThenTheNextRaiseStopsIt) {
    PurchaseFixture f({.coins = 100, .buildingCount = 1});
    f.StepSeconds(0.5f);
    f.DragCardTo(*f.ShownCards().at(0), f.FingerFor(*f.freeCell));
    f.StepSeconds(0.1f);
    LevelController::OnLevelEnd.Raise();
    ASSERT_TRUE(StepUntil(f, [&] { return f.placementCompletes == 1; }));
    f.StepSeconds(0.3f);
    const Ref<ProbeBuilding> building = f.Buildings().at(0);
    EXPECT_TRUE(building->IsActive());
    LevelController::OnLevelEnd.Raise();
    EXPECT_FALSE(building->IsActive());
    LevelController::OnLevelEnd.Raise();
    EXPECT_FALSE(building->IsActive());
    EXPECT_EQ(f.freeCell->GetBuilding(), Ref<Building>(building)) << "it stays on the board";
}

// This path has no drag and no snap, so the building is active as soon as the call returns.
TEST(BuildingComputerPlacement, ActivatesAtOnceWithSoundAndPunchButNoEvents) {
    PurchaseFixture f;
    f.Step();
    Ref<engine::GameObject> go =
        f.pool->GetObject(ProbeBuildingTemplate(), true, f.enemyCell->transform().position(), 0);
    const Ref<ProbeBuilding> building = go->GetComponent<ProbeBuilding>();
    // Called before the building has run a frame, which lets the later count show that its first
    // frame adds no second activation.
    building->OnBuildingPlacedByAI(*f.enemy, *f.enemyCell);
    EXPECT_TRUE(building->IsActive());
    EXPECT_EQ(building->activations, 1);
    EXPECT_EQ(building->GetOwner(), Ref<Kingdom>(*f.enemy));
    EXPECT_EQ(f.enemyCell->GetBuilding(), Ref<Building>(building));
    // A cell that holds a building is closed even to the kingdom that owns it.
    EXPECT_FALSE(f.enemyCell->IsBuildingPlaceableByAI(*f.enemy));
    f.StepSeconds(0.1f);
    EXPECT_EQ(f.EffectsHeard("placed"), 1);
    EXPECT_FALSE(Near(building->transform().localScale, Vector3::one(), 1e-3f)) << "the punch runs";
    f.StepSeconds(0.5f);
    // The tighter tolerance asks the punch to end at scale one itself and not merely close to it.
    EXPECT_TRUE(Near(building->transform().localScale, Vector3::one(), 1e-6f));
    EXPECT_EQ(building->activations, 1) << "its first frame does not activate it again";
    // Neither counter goes below zero, so a sum of 0 means that both are 0.
    EXPECT_EQ(f.placementStarts + f.placementCompletes, 0);
}

// Both rounds take a building from the pool, but only the active one is placed, so the contact is
// the same and the building's state decides.
TEST(BuildingTroopContact, OnlyAnActiveBuildingSquashes) {
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "not placed");
        PurchaseFixture f;
        f.Step();
        Ref<engine::GameObject> go = f.pool->GetObject(ProbeBuildingTemplate(), true, {0, 0, 0}, 0);
        const Ref<ProbeBuilding> building = go->GetComponent<ProbeBuilding>();
        if (active) building->OnBuildingPlacedByAI(*f.player, *f.freeCell);
        // Lets the placement punch finish; otherwise IsTweening would be true because of the punch
        // and would say nothing about the touch.
        f.StepSeconds(0.6f);
        auto& troopObject = engine::CreateGameObject("Troop");
        troopObject.AddComponent<Troop>();
        auto& collider = troopObject.AddComponent<engine::BoxCollider2D>();
        building->Touch(collider);
        // Read before any further frame, so the squash has to start inside the touch itself.
        EXPECT_EQ(engine::Tweens::IsTweening(building->transform()), active);
        f.StepSeconds(0.3f);
        EXPECT_TRUE(Near(building->transform().localScale, Vector3::one(), 1e-6f));
    }
}
