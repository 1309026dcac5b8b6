/*
 * Checks building definitions from two sides: the shipped data files are loaded, instantiated and
 * compared with the cell template, and small inline templates are passed to Validate() to see
 * which it refuses. Both sides turn on the layer mask with which a building probes for the cell
 * beneath it. The shipped half loads the project before it reads any template or data, and resets
 * the content at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ContentError.h"
#include "engine/core/FrameDriver.h"
#include "engine/physics2d/Collider2D.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "tests/game/GridBoardFixture.h"

using engine::Ref;

namespace {
// The range test comes first because shifting an int by a negative amount or by 32 and more is
// undefined. Layer 3 with mask 8 gives 8 & 8, so true; mask 0 gives false for any layer.
bool InMask(int layer, int mask) { return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0; }
}  // namespace

TEST(BuildingContent, ShippedDefinitionsAreDealableAndTheirBuildingsFindTheirCell) {
    engine::FrameDriver driver;
    const std::string root = TERRITORY_SOURCE_DIR "/content";
    engine::Content::LoadProject(root);
    const Ref<engine::GameObject> cell = engine::Instantiate(engine::Assets::LoadTemplate("templates/cell.json"));
    const int cellLayer = cell->layer;
    ASSERT_TRUE(cell->GetComponent<engine::Collider2D>());

    struct Kind {
        const char* id;
        const char* name;
    };
    const Kind kinds[] = {{"house", "House"},
                          {"coffee_shop", "Coffee Shop"},
                          {"cannon_tower", "Cannon Tower"},
                          {"crossbow_tower", "Crossbow Tower"},
                          {"castle", "Castle"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.id);
        const auto data = engine::Assets::LoadData<BuildingDataSO>(std::string("data/") + k.id);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->BuildingName(), k.name);
        EXPECT_FALSE(data->BuildingDescription().empty());
        EXPECT_TRUE(data->BuildingIcon());
        EXPECT_TRUE(data->DescriptionIcon());
        // The castle pays 5 coins for each visit of an own troop: a few visits buy any of them.
        EXPECT_GT(data->BuildingCost(), 0);
        // At 5 coins a visit, the ceiling of 40 is reached after eight visits.
        EXPECT_LE(data->BuildingCost(), 40);

        const Ref<engine::GameObject> go = engine::Instantiate(data->BuildingPrefab());
        const Ref<Building> building = go->GetComponent<Building>();
        ASSERT_TRUE(building);
        EXPECT_FALSE(building->isDebug);
        EXPECT_TRUE(InMask(cellLayer, building->BuildingLayerMask())) << "the probe must find the cell";
        // Colliders on child objects count too, since one of them on a masked layer could answer
        // the probe in place of the cell.
        for (const auto& collider : go->GetComponentsInChildren<engine::Collider2D>(true))
            EXPECT_FALSE(InMask(collider->gameObject().layer, building->BuildingLayerMask()))
                << "its own collider on " << collider->gameObject().name << " would hide the cell";
        EXPECT_TRUE(go->GetComponent<engine::Collider2D>() && go->GetComponent<engine::Collider2D>()->isTrigger)
            << "troops touch it through a trigger";
    }
    engine::Content::Reset();
}

TEST(BuildingContent, ADefinitionWhoseBuildingCouldNeverBePlacedIsRefused) {
    struct Case {
        const char* name;
        const char* components;
        const char* problem;  // empty: accepted
    };
    // Settings are tested both left out and set wrongly: a missing isDebug must be refused with
    // the same text as true, and a missing mask with the same text as 0.
    const Case cases[] = {
        {"a placeable building", R"([{"type": "Building", "settings": {"isDebug": false, "buildingLayerMask": 1}}])",
         ""},
        {"no building on the root", R"([{"type": "BoxCollider2D"}])", "carries no building"},
        {"isDebug left at its default", R"([{"type": "Building", "settings": {"buildingLayerMask": 1}}])",
         "\"isDebug\" on"},
        {"isDebug on", R"([{"type": "Building", "settings": {"isDebug": true, "buildingLayerMask": 1}}])",
         "\"isDebug\" on"},
        {"no layer to probe", R"([{"type": "Building", "settings": {"isDebug": false}}])", "holds no layer"},
        {"an empty mask", R"([{"type": "Building", "settings": {"isDebug": false, "buildingLayerMask": 0}}])",
         "holds no layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Template t =
            MakeTemplate("b", std::string(R"({"name": "B", "components": )") + c.components + "}");
        const BuildingDataSO data("B", "b", 5, t);
        // An empty problem marks the accepted case. It has to leave the loop body here, because
        // below a normal return from Validate() counts as a failure.
        if (*c.problem == '\0') {
            EXPECT_NO_THROW(data.Validate());
            continue;
        }
        try {
            data.Validate();
            ADD_FAILURE() << "accepted";
        } catch (const engine::ContentError& e) {
            // The message must name both the cause and the field that holds the template, so a
            // refusal for another reason does not pass.
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("buildingPrefab"), std::string::npos) << e.what();
        }
    }
}
