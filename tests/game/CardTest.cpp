/*
 * Deals several definitions in turn onto one card made from the shipped template and checks that
 * each replaces the one before. Texts and sprites are read back through child paths and compared
 * with the definition. Because the card is reused, listeners or trigger entries that pile up show
 * in the counts.
 */
#include <gtest/gtest.h>

#include "engine/content/Assets.h"
#include "engine/core/FrameDriver.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/Gameplay/InGameShop/BuildingCard.h"
#include "tests/game/GridBoardFixture.h"

using engine::Ref;

namespace {

// Each call creates its own two sprites, so comparing pointers tells the icon from the small one
// and one definition from another.
std::shared_ptr<BuildingDataSO> Definition(const std::string& name, int cost, engine::Template prefab) {
    return std::make_shared<BuildingDataSO>(name, name + " does things", cost, std::move(prefab),
                                            engine::Sprite::CreateSolid(4, 4, {1, 0, 0, 1}, name + " icon"),
                                            engine::Sprite::CreateSolid(4, 4, {0, 1, 0, 1}, name + " small"));
}

// The path must lead to a child that carries a Text, since the results of both lookups are
// dereferenced directly.
std::string TextOf(const engine::GameObject& card, const char* path) {
    return card.transform().Find(path)->gameObject().GetComponent<engine::Text>()->text;
}
std::shared_ptr<engine::Sprite> SpriteOf(const engine::GameObject& card, const char* path) {
    return card.transform().Find(path)->gameObject().GetComponent<engine::Image>()->sprite;
}

}  // namespace

TEST(CardInit, ShowsTheDefinitionAndKeepsOnePointerDownEntryWhenDealtAgain) {
    engine::FrameDriver driver;
    // Must come before LoadTemplate, whose path is relative to the content root.
    engine::Assets::SetContentRoot(TERRITORY_SOURCE_DIR "/content");
    const Ref<engine::GameObject> go =
        engine::Instantiate(engine::Assets::LoadTemplate("templates/building_card.json"));
    const Ref<BuildingCard> card = go->GetComponent<BuildingCard>();
    ASSERT_TRUE(card);
    auto button = go->GetComponent<engine::Button>();
    ASSERT_TRUE(button) << "the whole card is its buy button";

    struct Deal {
        std::shared_ptr<BuildingDataSO> data;
        const char* cost;
    };
    const engine::Template towerTemplate = MakeTemplate("t", R"({"name": "Tower"})");
    // The costs cover the edge cases of the text: 0 must appear as "0" and not as an empty string,
    // and the long numbers would reveal separators. The first and third deals share a template
    // with another between them, so the prefab has to change and change back.
    const Deal deals[] = {{Definition("Cannon Tower", 1500, towerTemplate), "1500"},
                          {Definition("House", 0, MakeTemplate("h", R"({"name": "House"})")), "0"},
                          {Definition("Castle", 12345678, towerTemplate), "12345678"}};
    for (const Deal& d : deals) {
        SCOPED_TRACE(d.data->BuildingName());
        // Gives Init() something to remove; without this listener the zero count below would hold
        // even if nothing were cleared.
        button->onClick.AddListener([] {});
        card->Init(d.data, {});
        EXPECT_EQ(TextOf(*go, "Name"), d.data->BuildingName());
        EXPECT_EQ(TextOf(*go, "Description/Text"), d.data->BuildingDescription());
        EXPECT_EQ(TextOf(*go, "Cost/Text"), d.cost) << "a plain integer, no grouping";
        EXPECT_EQ(SpriteOf(*go, "Icon"), d.data->BuildingIcon());
        EXPECT_EQ(SpriteOf(*go, "Description/Icon"), d.data->DescriptionIcon());
        EXPECT_EQ(card->BuildingCost(), d.data->BuildingCost());
        EXPECT_TRUE(card->BuildingPrefab() == d.data->BuildingPrefab());
        EXPECT_EQ(button->onClick.ListenerCount(), 0u);
        const auto triggers = go->GetComponents<engine::EventTrigger>();
        // Both size checks are assertions because the elements are indexed right after. On the
        // second and third deals they show that the existing trigger and its entry are not
        // doubled.
        ASSERT_EQ(triggers.size(), 1u);
        ASSERT_EQ(triggers[0]->triggers.size(), 1u);
        EXPECT_EQ(triggers[0]->triggers[0].eventID, engine::EventTriggerType::PointerDown);
    }
}
