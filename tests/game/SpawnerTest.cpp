/*
 * Runs a TroopSpawner in fixed frames of 1/64 s and checks how many troops exist on which frame,
 * where they stand and whether they may move. The fixture wires grid, kingdom, spawn point and
 * spawner together before a frame runs, since the first step already starts the opening run.
 * Troops come either from that run or from SpawnFromBuilding, and both kinds are read back through
 * Troops(). The level-end event reaches a troop once it has had its first frame, so the tests step
 * before raising it.
 */
#include <gtest/gtest.h>

#include "engine/base/Time.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "game/Scripts/Gameplay/Troop/TroopSpawner.h"
#include "game/Scripts/Tools/EditableGrid.h"
#include "tests/game/GridBoardFixture.h"

using engine::Ref;
using engine::Vector3;

namespace {
// The speed is spliced into the JSON as text, so 2 becomes 2.000000. The "@t/UR" style references
// need the root's id "t" and the child names to match.
engine::Template TroopTemplate(float speed = 2) {
    return MakeTemplate("troop", std::string(R"({
        "name": "Troop", "id": "t",
        "components": [
            {"type": "SpriteRenderer", "settings": {"size": [0.4, 0.4]}},
            {"type": "Rigidbody2D", "settings": {"bodyType": 1}},
            {"type": "CircleCollider2D", "settings": {"isTrigger": true, "radius": 0.2}},
            {"type": "Troop", "settings": {"speed": )") +
                                     std::to_string(speed) + R"(, "body": "@t", "rb": "@t", "eyes": [
                {"direction": 5, "spriteObj": "@t/UR"}, {"direction": 4, "spriteObj": "@t/UL"},
                {"direction": 6, "spriteObj": "@t/DL"}, {"direction": 7, "spriteObj": "@t/DR"}]}}
        ],
        "children": [{"name": "UR", "active": false}, {"name": "UL", "active": false},
                     {"name": "DL", "active": false}, {"name": "DR", "active": false}]
    })");
}

// One kingdom with a spawner on an 8 x 8 board; the run's troops are read back from the grid's children.
struct SpawnerFixture : BoardFixture {
    EditableGrid* grid = nullptr;
    Kingdom* blue = nullptr;
    TroopSpawner* spawner = nullptr;

    // With a count of 0 the opening run adds no troops, so a test sees just those it asks a
    // building for.
    explicit SpawnerFixture(int count = 4) {
        grid = &engine::CreateGameObject("Board").AddComponent<EditableGrid>();
        grid->gridSize = {8, 8};
        blue = &AddKingdom("Blue", {0.2f, 0.4f, 1, 1}, true);
        blue->troopColor = {0.1f, 0.2f, 0.8f, 1};
        auto& point = engine::CreateGameObject("SpawnPoint").transform();
        point.SetPosition({2, 2, 0});
        spawner = &engine::CreateGameObject("Spawner").AddComponent<TroopSpawner>();
        spawner->grid = *grid;
        spawner->owner = *blue;
        spawner->troopPrefab = TroopTemplate();
        spawner->spawnPoint = point;
        spawner->spawnCount = count;
        // Spawner and kingdom refer to each other, so both must exist before either link is set.
        blue->troopSpawner = *spawner;
    }
    // Searches the grid's children afresh, so a list taken earlier lacks later troops. The tests
    // rely on spawn order: [0] is the oldest troop and back() the newest.
    std::vector<Troop*> Troops() const {
        std::vector<Troop*> out;
        for (auto& r : grid->gameObject().GetComponentsInChildren<Troop>(true)) out.push_back(r.Get());
        return out;
    }
};
}  // namespace

TEST(SpawnerOpening, TroopsHalfASecondApartMovingAtOnce) {
    SpawnerFixture f;
    f.driver.Step();  // the spawner's first frame: the first troop at once
    // The count is taken before the step, so counts[32] is the state 32 frames after the first
    // troop: 32/64 = 0.5 s.
    std::vector<std::size_t> counts;
    for (int frame = 0; frame < 160; ++frame) {
        counts.push_back(f.Troops().size());
        f.driver.Step();
    }
    // Frame k of the loop is 1 + k frames of 1/64 s after the first frame.
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[31], 1u);
    EXPECT_EQ(counts[32], 2u) << "0.5 s = 32 frames after the first";
    EXPECT_EQ(counts[63], 2u);
    EXPECT_EQ(counts[64], 3u);
    EXPECT_EQ(counts[96], 4u);
    // The fourth troop is out at 96; at this pace a fifth would show at 128, well inside the 160
    // samples.
    EXPECT_EQ(counts.back(), 4u);
    for (Troop* t : f.Troops()) {
        EXPECT_TRUE(t->CanMove());
        EXPECT_TRUE(t->IsInit());
        EXPECT_EQ(t->GetOwner(), Ref<Kingdom>(*f.blue));
        EXPECT_EQ(t->body->color, f.blue->troopColor);
        EXPECT_EQ(t->transform().parent(), &f.grid->transform());
    }
}

TEST(SpawnerOpening, NoTroopsForACountOfZeroOrLess) {
    for (int count : {0, -3}) {
        SpawnerFixture f(count);
        // 128 frames, while the default run of four is complete after 97.
        f.driver.StepSeconds(2);
        EXPECT_TRUE(f.Troops().empty());
    }
}

TEST(SpawnerFromBuilding, TroopsJumpOntoTheCellsInTurnThenSetOff) {
    SpawnerFixture f(0);
    f.spawner->troopPrefab = TroopTemplate(0);  // standing still where the jump put it
    GridCellComponent& near = f.AddCell({3, 2}, f.blue);
    GridCellComponent& far = f.AddCell({5, 2}, f.blue);
    auto& housePoint = engine::CreateGameObject("HouseSpawn").transform();
    housePoint.SetPosition({4, 4, 0});
    f.driver.Step();

    // Three troops share two cells, so the targets run near, far, near.
    f.spawner->SpawnFromBuilding(3, housePoint, {near, far});
    ASSERT_EQ(f.Troops().size(), 1u) << "the first troop exists when the call returns";
    f.driver.Step();
    EXPECT_EQ(f.Troops().size(), 1u);
    f.driver.Step();
    EXPECT_EQ(f.Troops().size(), 2u) << "two frames apart when they jump";
    near.transform().SetPosition({3.5f, 2.25f, 0});  // the third jump's end is taken when it starts
    f.driver.Step(2);
    ASSERT_EQ(f.Troops().size(), 3u);
    EXPECT_FALSE(f.Troops()[0]->CanMove()) << "moving only when the jump ends";

    // Now 36, 34 and 32 frames have passed since the three spawns. The third troop is therefore
    // checked 8 frames later.
    f.driver.StepSeconds(0.5f);
    const std::vector<Troop*> troops = f.Troops();
    EXPECT_TRUE(troops[0]->CanMove());
    EXPECT_TRUE(troops[1]->CanMove());
    EXPECT_EQ(troops[0]->transform().position(), Vector3(3.5f, 2.5f, 0));
    EXPECT_EQ(troops[1]->transform().position(), Vector3(5.5f, 2.5f, 0));
    f.driver.StepSeconds(0.125f);
    EXPECT_TRUE(troops[2]->CanMove());
    EXPECT_EQ(troops[2]->transform().position(), Vector3(3.5f, 2.25f, 0)) << "the third goes back to the first cell";
}

TEST(SpawnerFromBuilding, AnEmptyCellListLeavesTheTroopsStanding) {
    SpawnerFixture f(0);
    auto& housePoint = engine::CreateGameObject("HouseSpawn").transform();
    housePoint.SetPosition({4, 4, 0});
    f.driver.Step();
    f.spawner->SpawnFromBuilding(2, housePoint, {});
    f.driver.Step();
    EXPECT_EQ(f.Troops().size(), 2u) << "one frame apart";
    // These troops have speed 2, so an unchanged position after 3 s shows that they are held back,
    // not that they are slow.
    f.driver.StepSeconds(3);
    for (Troop* t : f.Troops()) {
        EXPECT_FALSE(t->CanMove());
        EXPECT_EQ(t->transform().position(), Vector3(4, 4, 0));
    }
}

TEST(SpawnerAfterTheEnd, ALateTroopMovesUntilTheNextLevelEnd) {
    SpawnerFixture f(1);
    // The first step spawns the troop, the second gives it the frame in which it subscribes to the
    // level end.
    f.driver.Step(2);
    ASSERT_EQ(f.Troops().size(), 1u);
    Troop& troop = *f.Troops()[0];
    LevelController::OnLevelEnd.Raise();
    EXPECT_FALSE(troop.CanMove()) << "had its first frame: stopped";

    f.spawner->SpawnFromBuilding(1, f.spawner->spawnPoint, {});
    f.spawner->spawnCount = 1;
    // Called by hand, it spawns its first troop before returning, so back() below is that troop
    // and not the building's.
    f.spawner->Start();  // an opening run started after the end
    Troop& late = *f.Troops().back();
    EXPECT_TRUE(late.CanMove());
    f.driver.Step();  // its first frame: subscribed
    LevelController::OnLevelEnd.Raise();
    EXPECT_FALSE(late.CanMove());
}
