/*
 * These tests run a computer-controlled kingdom on a small board and check when, what and where it
 * builds. A test gives a kingdom cells and a build order, steps the board's frames, and reads the
 * result back from the buildings on those cells. Two bounds of 0 make the kingdom attempt a
 * building every frame, so a count of frames is also a count of attempts. Several tests also look
 * at the index into the build order and at the object pool, which show attempts that placed
 * nothing.
 */
#include <gtest/gtest.h>

#include "engine/base/Guard.h"
#include "engine/core/Random.h"
#include "game/Scripts/Gameplay/AIAgentDataSO.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "tests/game/TowerTestSupport.h"

using engine::Ref;

namespace {
// Red plays for the computer with the build order it is given; the definitions A, B and C are plain buildings.
struct DeployBoard : BuildingBoard {
    std::shared_ptr<BuildingDataSO> A, B, C;

    // The three templates must be written before the definitions are made below, because
    // Definition loads its template by name.
    DeployBoard() {
        for (const char* name : {"A", "B", "C"})
            content.Write(std::string("templates/") + name + ".json",
                          std::string(R"({"name": ")") + name + R"(", "components": [
                              {"type": "BoxCollider2D", "settings": {"isTrigger": true, "size": [0.8, 0.8]}},
                              {"type": "Building", "settings": {"isDebug": false, "buildingLayerMask": 256}}]})");
        A = Definition("A");
        B = Definition("B");
        C = Definition("C");
    }
    // The name serves both as the building's name and as the template's id, so a pool key such as
    // "A" and the name read from a cell agree.
    static std::shared_ptr<BuildingDataSO> Definition(const char* name) {
        return std::make_shared<BuildingDataSO>(name, "", 10, engine::Assets::LoadTemplate(name));
    }
    static std::shared_ptr<AIAgentDataSO> Order(std::vector<std::shared_ptr<BuildingDataSO>> sequence, float min,
                                                float max) {
        auto ai = std::make_shared<AIAgentDataSO>();
        ai->buildingSequence = std::move(sequence);
        ai->minDeployTime = min;
        ai->maxDeployTime = max;
        return ai;
    }
    // The names of the buildings standing on the kingdom's cells, in the order of its list ("" for a free cell).
    static std::vector<std::string> OnCells(const Kingdom& k) {
        std::vector<std::string> out;
        for (const auto& cell : k.OwnedCells()) out.push_back(cell->GetBuilding() ? cell->GetBuilding()->name() : "");
        return out;
    }
    // Counts occupied cells, whoever filled them, so a building put there by the test itself
    // counts too.
    static int Placed(const Kingdom& k) {
        int n = 0;
        for (const auto& cell : k.OwnedCells()) n += cell->GetBuilding() ? 1 : 0;
        return n;
    }
    // Steps `frames` frames and returns those (1 = the first step) at which the kingdom placed a building.
    std::vector<int> DeployFrames(const Kingdom& k, int frames) {
        std::vector<int> out;
        // Counting from the present number lets a test begin with buildings already standing.
        int before = Placed(k);
        for (int i = 1; i <= frames; ++i) {
            Step();
            // A frame is listed once, however many buildings it added. Taking the new count as the
            // base on the next line keeps an earlier placement from being reported again.
            if (Placed(k) > before) out.push_back(i);
            before = Placed(k);
        }
        return out;
    }
};
}  // namespace

TEST(DeployTimeline, OnlyComputerKingdomsWithABuildOrderDeploy) {
    DeployBoard f;
    Kingdom& green = f.board.AddKingdom("Green", {0.4f, 0.9f, 0.4f, 1});
    for (int x = 0; x < 3; ++x) {
        f.Cell({x, 0}, f.blue);
        f.Cell({x, 1}, &green);
        f.Cell({x, 2}, f.red);
    }
    f.blue->aiAgentData = DeployBoard::Order({f.A}, 0, 0);  // the player's, build order or not
    f.red->aiAgentData = DeployBoard::Order({f.A}, 0, 0);
    // With both bounds at 0, three frames would fill red's three cells; thirty leave the other two
    // kingdoms ample chance to build.
    f.Step(30);
    EXPECT_EQ(DeployBoard::Placed(*f.blue), 0);
    EXPECT_EQ(DeployBoard::Placed(green), 0) << "no build order";
    EXPECT_EQ(DeployBoard::Placed(*f.red), 3);
}

TEST(DeployTimeline, AFixedFiveSecondsApartFromTheFirstFrame) {
    DeployBoard f;
    for (int x = 0; x < 4; ++x) f.Cell({x, 0}, f.red);
    // Equal bounds leave no room for chance in the pause: 5 s x 64 frames = 320 frames, hence 320,
    // 640 and 960 within the 1000 stepped. The fourth would fall on frame 1280.
    f.red->aiAgentData = DeployBoard::Order({f.A}, 5, 5);
    EXPECT_EQ(f.DeployFrames(*f.red, 1000), (std::vector<int>{320, 640, 960}))
        << "5 s of 1/64-s frames gather on the 320th frame, counting the first";
}

TEST(DeployTimeline, ZeroBoundsTryOnEveryFrameAndEveryAttemptDrawsTheNextPause) {
    DeployBoard f;
    for (int x = 0; x < 3; ++x) f.Cell({x, 0}, f.red);
    f.red->aiAgentData = DeployBoard::Order({f.A, f.B}, 0, 0);
    // The three cells fill on frames 1 to 3. The other seven frames are attempts that find no free
    // cell yet still move the index on, so it ends at 10 mod 2 = 0.
    EXPECT_EQ(f.DeployFrames(*f.red, 10), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(f.red->currentBuildingIndex, 0) << "ten attempts through a list of two";
    EXPECT_EQ(engine::FaultCount(), 0);
}

TEST(DeployOrder, WalksTheListInACycleAndSkipsAnEntryWithoutAFreeCell) {
    DeployBoard f;
    // A single cell at first makes the second attempt fail for want of room.
    GridCellComponent& first = f.Cell({0, 0}, f.red);
    f.red->aiAgentData = DeployBoard::Order({f.A, f.B, f.C}, 0, 0);
    f.Step();
    EXPECT_EQ(DeployBoard::OnCells(*f.red), std::vector<std::string>{"A"});
    f.Step();  // B's turn, no free cell
    EXPECT_EQ(DeployBoard::OnCells(*f.red), std::vector<std::string>{"A"});
    // The cell starts without an owner and becomes red's by the touch, so it joins the end of
    // red's list and the expected names keep their order.
    GridCellComponent& second = f.Cell({1, 0});
    second.OnCellTouched(*f.red);
    f.Step();
    EXPECT_EQ(DeployBoard::OnCells(*f.red), (std::vector<std::string>{"A", "C"})) << "B was skipped";
    // The index has wrapped after C, so the four new cells receive A, B, C and A. Adding two cells
    // at once would let the random choice decide which one gets which building.
    for (int x = 2; x < 6; ++x) {  // one free cell at a time, so the list shows the order
        f.Cell({x, 0}, f.red);
        f.Step();
    }
    EXPECT_EQ(DeployBoard::OnCells(*f.red), (std::vector<std::string>{"A", "C", "A", "B", "C", "A"}));

    // The skipped B went back to the pool unused, and was the B that came next.
    EXPECT_EQ(f.pool->objectsPool["B"].size(), 0u);
    // Every building the computer placed stands active on its cell, the kingdom's, without a turn.
    for (const auto& cell : f.red->OwnedCells()) {
        // The links must agree in both directions: the cell names the building, and the building
        // names the cell and its owner.
        Ref<Building> b = cell->GetBuilding();
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->IsActive());
        EXPECT_EQ(b->GetOwner(), Ref<Kingdom>(*f.red));
        EXPECT_EQ(b->GetGridCell(), cell);
        EXPECT_TRUE(cell->Unusable());
        ExpectScale(b->transform().position(), cell->transform().position());
        EXPECT_EQ(b->transform().rotationZ(), 0);
    }
    EXPECT_EQ(first.GetBuilding()->name(), "A");
}

TEST(DeployCells, OnlyFreeOwnCellsAreChosenAndEachAsOftenAsTheOthers) {
    {
        DeployBoard f;
        // Red gets four cells of which three are taken, by either kind of obstacle or by a
        // building, so one valid choice remains.
        GridCellComponent& breakable = f.Cell({0, 0}, f.red);
        f.board.AddObstacle(breakable, ::ObstacleType::Breakable, 2, 2);
        GridCellComponent& unbreakable = f.Cell({1, 0}, f.red);
        f.board.AddObstacle(unbreakable, ::ObstacleType::Unbreakable, 1, 1);
        GridCellComponent& built = f.Cell({2, 0}, f.red);
        auto& other = engine::CreateGameObject("Other").AddComponent<Building>();
        // The building is made in code, without a template, so its debug flag is cleared by hand.
        other.isDebug = false;
        built.OnBuildingPlaced(Ref<Building>(other));
        GridCellComponent& free = f.Cell({3, 0}, f.red);
        f.Cell({4, 0}, f.blue);
        f.Cell({5, 0});
        f.red->aiAgentData = DeployBoard::Order({f.A}, 0, 0);
        // Twenty attempts for one free cell: a faulty choice of a blocked cell would have many
        // chances to show.
        f.Step(20);
        EXPECT_EQ(DeployBoard::OnCells(*f.red), (std::vector<std::string>{"", "", "Other", "A"}));
        EXPECT_TRUE(free.GetBuilding());
        EXPECT_EQ(DeployBoard::Placed(*f.blue), 0);
    }
    // The first choice among four free cells, over many seeds.
    int chosen[4] = {0, 0, 0, 0};
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        DeployBoard f;
        // The seed is set after the board is built, so that random draws made during setup can't
        // shift the result.
        engine::Random::InitState(seed);
        for (int x = 0; x < 4; ++x) f.Cell({x, 0}, f.red);
        f.red->aiAgentData = DeployBoard::Order({f.A}, 0, 0);
        // One frame is one attempt, so each seed adds exactly one to the four counters together.
        f.Step();
        for (int x = 0; x < 4; ++x)
            chosen[x] += f.red->OwnedCells()[static_cast<std::size_t>(x)]->GetBuilding() ? 1 : 0;
    }
    // 200 seeds over 4 cells give 50 expected for each. The standard deviation is about 6, so a
    // margin of 20 is a little over three of them, and the fixed seeds make the outcome
    // repeatable.
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(chosen[x], 50, 20) << "cell " << x;
}

TEST(DeployCells, WithoutACellOrWithAnEmptyOrderNothingIsPlacedAndNothingFails) {
    DeployBoard f;
    f.red->aiAgentData = DeployBoard::Order({f.A, f.B}, 0, 0);  // owns no cell
    Kingdom& green = f.board.AddKingdom("Green", {0.4f, 0.9f, 0.4f, 1});
    f.Cell({0, 0}, &green);
    green.aiAgentData = DeployBoard::Order({}, 0, 0);
    // Ten attempts through two entries bring red's index back to 0. A and B were each tried five
    // times, and a pool that made a new copy per attempt would hold five of A.
    f.Step(10);
    EXPECT_EQ(DeployBoard::Placed(green), 0);
    EXPECT_EQ(f.red->currentBuildingIndex, 0) << "the index moved on at every attempt";
    EXPECT_EQ(f.pool->objectsPool["A"].size(), 1u) << "one copy, taken and given back each time";
    EXPECT_EQ(engine::FaultCount(), 0);
}
