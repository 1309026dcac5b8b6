/*
 * Checks the settings that pace a computer-run kingdom, from JSON text to the drawn pause. The
 * first test writes small content files and loads them, expecting either an asset or a
 * ContentError that names the faulty setting. The second reaches the same asset through a scene
 * file and steps one frame, so that the kingdom draws a pause from it. The last one leaves content
 * out and samples GetDeployTime directly on an asset filled in by hand.
 */
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/core/Random.h"
#include "game/Scripts/Gameplay/AIAgentDataSO.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "tests/game/TowerTestSupport.h"

TEST(AIAgentContent, ABuildOrderThatCannotBeWalkedIsRefusedWhenItLoads) {
    struct Case {
        const char* name;
        const char* settings;
        const char* error;  // nullptr: loads
    };
    const Case cases[] = {
        {"an order with one entry twice",
         R"({"buildingSequence": ["data/house", "data/house"], "minDeployTime": 4, "maxDeployTime": 8})", nullptr},
        {"equal bounds", R"({"buildingSequence": ["data/house"], "minDeployTime": 5, "maxDeployTime": 5})", nullptr},
        {"an empty order (deploys nothing)", R"({"buildingSequence": []})", nullptr},
        {"the shortest pause above the longest",
         R"({"buildingSequence": ["data/house"], "minDeployTime": 9, "maxDeployTime": 3})", "minDeployTime"},
        {"a negative pause", R"({"buildingSequence": ["data/house"], "minDeployTime": -1, "maxDeployTime": 3})",
         "minDeployTime"},
        {"a hole in the order", R"({"buildingSequence": ["data/house", null]})", "buildingSequence[1]"},
        {"a definition without its template", R"({"buildingSequence": ["data/hollow"]})", "buildingPrefab"},
        {"a definition that does not exist", R"({"buildingSequence": ["data/nowhere"]})", "nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same four paths are written in each pass, so each case gets a board of its own.
        BuildingBoard f;
        f.content.Write("templates/house.json", R"({"name": "House", "components": [{"type": "Building",
            "settings": {"isDebug": false, "buildingLayerMask": 256}}]})");
        f.content.Write("data/house.json", R"({"type": "BuildingDataSO", "settings": {"buildingName": "House",
            "buildingCost": 40, "buildingPrefab": "template:house"}})");
        // Has no buildingPrefab: an order naming it must be refused when data/ai itself loads.
        f.content.Write("data/hollow.json", R"({"type": "BuildingDataSO", "settings": {"buildingName": "Hollow"}})");
        f.content.Write("data/ai.json", std::string(R"({"type": "AIAgentDataSO", "settings": )") + c.settings + "}");
        try {
            auto ai = engine::Assets::LoadData<AIAgentDataSO>("data/ai");
            // Reached only if loading did not throw, so a case that expects an error fails here.
            ASSERT_FALSE(c.error) << "loaded";
            ASSERT_TRUE(ai);
            for (const auto& entry : ai->BuildingSequence()) EXPECT_EQ(entry->BuildingName(), "House");
        } catch (const engine::ContentError& e) {
            ASSERT_TRUE(c.error) << e.what();
            // The error is matched as a substring, so the message may say more but has to name the
            // setting, down to the index in buildingSequence[1].
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST(AIAgentContent, AComputerKingdomReadsItsOrderFromTheLevel) {
    BuildingBoard f;
    f.content.Write("data/ai.json",
                    R"({"type": "AIAgentDataSO", "settings": {"minDeployTime": 2, "maxDeployTime": 6}})");
    f.content.Write("scenes/level.json", R"({"objects": [{"name": "Red", "components": [
        {"type": "Kingdom", "settings": {"aiAgentData": "data/ai"}}]}]})");
    const auto roots = engine::Content::LoadSceneFile(engine::Assets::FullPath("scenes/level.json"),
                                                      engine::SceneManager::GetActiveScene());
    ASSERT_EQ(roots.size(), 1u);
    engine::Ref<Kingdom> red = roots[0]->GetComponent<Kingdom>();
    ASSERT_TRUE(red->aiAgentData);
    f.Step();
    EXPECT_GE(red->deployTime, 2) << "the first pause, drawn on the first frame";
    EXPECT_LE(red->deployTime, 6);
}

TEST(AIAgentDeployTime, UniformBetweenBothBoundsIncluded) {
    AIAgentDataSO ai;
    ai.minDeployTime = 2;
    ai.maxDeployTime = 6;
    // A fixed seed makes the counts below repeat from run to run.
    engine::Random::InitState(7);
    int low = 0, high = 0;
    for (int i = 0; i < 4000; ++i) {
        const float t = ai.GetDeployTime();
        ASSERT_GE(t, 2);
        ASSERT_LE(t, 6);
        // 4 halves the range 2 to 6, so about 2000 of 4000 draws belong on each side. Whole-number
        // draws from 2 to 6 would put two values of five below 4, about 1600, and miss the
        // tolerance of 150.
        low += t < 4 ? 1 : 0;
        high += t >= 4 ? 1 : 0;
    }
    EXPECT_NEAR(low, 2000, 150);
    EXPECT_NEAR(high, 2000, 150);
    ai.minDeployTime = ai.maxDeployTime = 5;
    EXPECT_EQ(ai.GetDeployTime(), 5);
}
