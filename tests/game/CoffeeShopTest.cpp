/*
 * Puts troops onto coffee shops, castles and houses and checks the outcome: the squash tween, the
 * floating "+5", the player's coins and the troop's new-troop flag. WriteBuildings supplies the
 * templates, PayBoard builds a grid with a spawner for each kingdom, and Put brings one building
 * into play at cell (2, 2). A test then adds or moves a troop and steps frames so that physics
 * reports the contact. FlyingPayBoard adds the interface, so that coins can be followed from the
 * building to the counter. Further tests cover castle activation, where a house's troops land, and
 * which building settings the content loader refuses.
 */
#include <gtest/gtest.h>

#include "engine/content/ContentError.h"
#include "engine/render/Camera.h"
#include "engine/render/FloatingNumber.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "game/Scripts/FlyObject/CoinFlights.h"
#include "game/Scripts/Gameplay/Buildings/Castle.h"
#include "game/Scripts/Gameplay/Buildings/House.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/Gameplay/Troop/TroopSpawner.h"
#include "game/Scripts/Tools/EditableGrid.h"
#include "game/Scripts/UI/GameSceneUiController.h"
#include "game/Scripts/UI/UiManager.h"
#include "tests/game/FlyTestSupport.h"
#include "tests/game/TowerTestSupport.h"

using engine::Ref;
using engine::Vector3;

namespace {
// CastleOff is the same Castle component as Castle, loaded from a template whose settings turn
// isCastle off.
enum class Kind { Shop, Castle, CastleOff, House };

// The three paying or spawning buildings as templates, each with a trigger box.
void WriteBuildings(BuildingContent& content) {
    // The settings text is pasted straight after buildingLayerMask, so a non-empty one has to
    // begin with a comma. The root has the id "b", which lets a setting refer to it as "@b" and to
    // its child as "@b/Door".
    auto text = [](const char* name, const char* type, const std::string& settings) {
        return std::string(R"({"name": ")") + name + R"(", "id": "b", "components": [
            {"type": "BoxCollider2D", "settings": {"isTrigger": true, "size": [0.8, 0.8]}},
            {"type": ")" +
               type + R"(", "settings": {"isDebug": false, "buildingLayerMask": 256)" + settings +
               R"(}}], "children": [{"name": "Door", "transform": {"position": [0, -0.3]}}]})";
    };
    content.Write("templates/shop.json", text("Shop", "CoffeeShop", R"(, "cashGenEffect": "template:coins")"));
    content.Write("templates/castle.json", text("Castle", "Castle", R"(, "cashGenEffect": "template:coins")"));
    content.Write("templates/castle_off.json",
                  text("Castle", "Castle", R"(, "cashGenEffect": "template:coins", "isCastle": false)"));
    // The spawn point is the Door child, 0.3 below the root: for a house at (2.5, 2.5) that is
    // (2.5, 2.2), the place HouseTroops expects for troops with nowhere to go.
    content.Write("templates/house.json", text("House", "House", R"(, "spawnPoint": "@b/Door")"));
}

// A 6 by 6 board on which both kingdoms have a troop spawner. Cells are one unit wide, so cell (2,
// 2) has its centre at (2.5, 2.5), where the tests drop their troops.
struct PayBoard : BuildingBoard {
    EditableGrid* grid = nullptr;

    PayBoard() {
        // The files have to exist before Put, which loads a template by its id.
        WriteBuildings(content);
        grid = &engine::CreateGameObject("Board").AddComponent<EditableGrid>();
        grid->gridSize = {6, 6};
        for (Kingdom* k : {blue, red}) {
            auto& spawner = engine::CreateGameObject(k->name() + "Spawner").AddComponent<TroopSpawner>();
            spawner.grid = *grid;
            spawner.owner = *k;
            // With no opening troops, the troops on the board are those a test adds or a house
            // sends out. HouseTroops counts on this when it expects exactly two.
            spawner.spawnCount = 0;
            spawner.spawnPoint = spawner.transform();
            spawner.troopPrefab = MakeTemplate("troop", R"({"name": "Troop", "id": "t", "components": [
                {"type": "SpriteRenderer"}, {"type": "Rigidbody2D", "settings": {"bodyType": 1}},
                {"type": "CircleCollider2D", "settings": {"isTrigger": true, "radius": 0.2}},
                {"type": "Troop", "settings": {"body": "@t", "rb": "@t"}}]})");
            k->troopSpawner = spawner;
        }
    }

    // A building of `owner` at the cell (2, 2): a castle stands there by itself, the others are placed on a cell
    // of the owner's by the computer's placement, and the placement's punch is over before this returns.
    Ref<Building> Put(Kind kind, Kingdom& owner) {
        // The ids match the file names WriteBuildings uses under templates/.
        const char* id = kind == Kind::Shop        ? "shop"
                         : kind == Kind::Castle    ? "castle"
                         : kind == Kind::CastleOff ? "castle_off"
                                                   : "house";
        // A castle gets no cell and no placement call. Its owner is assigned before the step, so
        // it is already known when the castle runs its first frame.
        if (kind == Kind::Castle || kind == Kind::CastleOff) {
            Ref<engine::GameObject> go =
                engine::Instantiate(engine::Assets::LoadTemplate(id), Vector3{2.5f, 2.5f, 0}, 0);
            Ref<Building> b = go->GetComponent<Building>();
            b->owner = owner;
            Step();
            return b;
        }
        // The cell is given to the owner first, so the building is placed on its own kingdom's
        // ground.
        GridCellComponent& cell = Cell({2, 2}, &owner);
        Ref<Building> b = Place(id, cell)->GetComponent<Building>();
        b->OnBuildingPlacedByAI(owner, cell);
        // BuildingContact takes a running tween on the building for a squash, so a placement punch
        // still under way here would be mistaken for one.
        StepSeconds(0.6f);
        return b;
    }
    static int Numbers() { return static_cast<int>(Active<engine::FloatingNumber>().size()); }
};
}  // namespace

// Each row runs on a board of its own: put the building, perhaps end the level, drop one troop on
// it, then compare four results. They are checked separately because they don't go together: a
// computer's shop squashes and shows a number yet adds no coins, and a house squashes without a
// number.
TEST(BuildingContact, WhoPaysWhoSquashesAndWhoClearsTheNewTroopFlag) {
    enum class Side { Player, Computer };
    struct Case {
        const char* name;
        Kind kind;
        Side building;
        Side troop;
        bool troopIsNew;
        bool levelEnded;
        bool squash;
        int numbers;
        int coins;
        // What IsInit() should return after the contact. A castle or house clears it when a new
        // troop arrives, while a shop, or a castle with isCastle off, leaves it set.
        bool flagAfter;
    };
    const Case cases[] = {
        {"player's shop, own troop", Kind::Shop, Side::Player, Side::Player, false, false, true, 1, 5, false},
        {"player's shop pays a new troop too", Kind::Shop, Side::Player, Side::Player, true, false, true, 1, 5, true},
        {"player's shop, foreign troop: squash only", Kind::Shop, Side::Player, Side::Computer, false, false, true, 0,
         0, false},
        {"computer's shop shows the number, pays nothing", Kind::Shop, Side::Computer, Side::Computer, false, false,
         true, 1, 0, false},
        {"player's castle lets its new troop pass", Kind::Castle, Side::Player, Side::Player, true, false, false, 0, 0,
         false},
        {"player's castle, own troop", Kind::Castle, Side::Player, Side::Player, false, false, true, 1, 5, false},
        {"any castle clears a foreign new troop", Kind::Castle, Side::Player, Side::Computer, true, false, false, 0, 0,
         false},
        {"player's castle, foreign troop: squash only", Kind::Castle, Side::Player, Side::Computer, false, false, true,
         0, 0, false},
        {"computer's castle, own troop", Kind::Castle, Side::Computer, Side::Computer, false, false, true, 1, 0, false},
        {"a castle with isCastle off does nothing", Kind::CastleOff, Side::Player, Side::Player, true, false, false, 0,
         0, true},
        {"a house lets a new troop pass", Kind::House, Side::Player, Side::Player, true, false, false, 0, 0, false},
        {"a house squashes and pays nothing", Kind::House, Side::Player, Side::Player, false, false, true, 0, 0, false},
        {"a castle after the level end", Kind::Castle, Side::Player, Side::Player, false, true, false, 0, 0, false},
        {"a shop after the level end", Kind::Shop, Side::Player, Side::Player, false, true, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PayBoard f;
        // Blue is the player's kingdom on this board and red the computer's.
        Kingdom& buildingSide = c.building == Side::Player ? *f.blue : *f.red;
        Kingdom& troopSide = c.troop == Side::Player ? *f.blue : *f.red;
        Ref<Building> building = f.Put(c.kind, buildingSide);
        // Raised after the building is in place and before the troop arrives, so just the contact
        // falls after the level's end.
        if (c.levelEnded) LevelController::OnLevelEnd.Raise();
        // Both baselines matter: a tween or number left from the set-up would be counted as the
        // troop's doing below.
        ASSERT_FALSE(engine::Tweens::IsTweening(building->transform()));
        ASSERT_EQ(PayBoard::Numbers(), 0);

        // The troop starts right on the building's centre, so the overlap begins within the steps
        // that follow.
        Troop& troop = f.AddTroop(troopSide, {2.5f, 2.5f, 0}, c.troopIsNew);
        f.Step(2);  // a physics step, whatever the frame's share of it

        EXPECT_EQ(engine::Tweens::IsTweening(building->transform()), c.squash);
        EXPECT_EQ(PayBoard::Numbers(), c.numbers);
        // front() needs a number to exist, so the rows that expect none skip this. The building
        // stands at y 2.5, and 2.5 + 0.45 gives the 2.95 below.
        if (c.numbers > 0) {
            Ref<engine::FloatingNumber> number = PayBoard::Active<engine::FloatingNumber>().front();
            EXPECT_EQ(number->text, "+5");
            EXPECT_NEAR(number->transform().position().y, 2.95f, 0.05f) << "0.45 above the building";
        }
        // The counter holds the player's coins, so a computer's payment leaves it at 0 although
        // its "+5" was shown.
        EXPECT_EQ(f.Coins(), c.coins);
        EXPECT_EQ(troop.IsInit(), c.flagAfter);
    }
}

// Follows a single troop through four contacts with one castle. The first uses up its new-troop
// flag and pays nothing, and the next three bring the total to 5, 10 and 15.
TEST(CastleVisits, ANewTroopPassesOnceThenEveryVisitPays) {
    PayBoard f;
    Ref<Building> castle = f.Put(Kind::Castle, *f.blue);
    EXPECT_TRUE(castle->IsActive()) << "active from its first frame, on no cell";
    Troop& troop = f.AddTroop(*f.blue, {2.5f, 2.5f, 0}, true);
    f.Step(2);
    EXPECT_EQ(f.Coins(), 0);
    for (int visit = 1; visit <= 3; ++visit) {
        // The castle's box is 0.8 wide and reaches from 2.1 to 2.9, so at (5, 5) the troop is well
        // clear of it. Without leaving, it would stay in the same overlap and its return would not
        // be a new contact.
        troop.transform().SetPosition({5, 5, 0});
        f.Step(2);
        troop.transform().SetPosition({2.5f, 2.5f, 0});
        f.Step(2);
        EXPECT_EQ(f.Coins(), 5 * visit);
    }
}

// Brings the same castle_off template into play in three ways. With a cell and a placement call it
// is active after its first frames, instantiated straight into the level it is not, and isDebug
// doesn't change the latter.
TEST(CastleVisits, ABoughtOrDeployedCastleStaysActiveAfterItsFirstFrame) {
    PayBoard f;
    GridCellComponent& cell = f.Cell({1, 1}, f.red);
    Ref<Building> castle = f.Place("castle_off", cell)->GetComponent<Building>();
    // This call is what sets this castle apart from the one Put makes below, which gets neither it
    // nor a cell.
    castle->OnBuildingPlacedByAI(*f.red, cell);
    f.Step(3);
    EXPECT_TRUE(castle->IsActive());

    Ref<Building> inLevel = f.Put(Kind::CastleOff, *f.blue);
    f.Step(3);
    EXPECT_FALSE(inLevel->IsActive()) << "one put into the level with isCastle off stays inactive";

    // isDebug activates a building on its first frame; a castle's own set-up then has the last word.
    Ref<engine::GameObject> debug =
        engine::Instantiate(engine::Assets::LoadTemplate("castle_off"), Vector3{4.5f, 4.5f, 0}, 0);
    Ref<Building> debugCastle = debug->GetComponent<Building>();
    debugCastle->owner = *f.blue;
    // The template says isDebug false, so it is switched on here, before the first step, to be in
    // force on the castle's first frame.
    debugCastle->isDebug = true;
    f.Step(3);
    EXPECT_FALSE(debugCastle->IsActive()) << "isCastle off and isDebug on: inactive after the first frame";
}

// A house placed at cell (2, 2) sends out two troops, and the landings depend on which other cells
// its kingdom holds. In the first row (2, 3) and (3, 2) are one cell away, while (0, 0) is about
// 2.8 and (5, 5) about 4.2 away, so the far two are passed over although (5, 5) is listed first.
TEST(HouseTroops, SentOntoTheTwoNearestOwnCellsOrLeftAtTheDoor) {
    struct Case {
        const char* name;
        std::vector<engine::Vector2Int> ownCells;
        std::vector<Vector3> landings;
    };
    const Case cases[] = {
        {"two troops onto the two nearest cells", {{5, 5}, {2, 3}, {0, 0}, {3, 2}}, {{2.5f, 3.5f, 0}, {3.5f, 2.5f, 0}}},
        {"one other cell: both jump onto it", {{4, 2}}, {{4.5f, 2.5f, 0}, {4.5f, 2.5f, 0}}},
        {"no other cell: they stay at the door", {}, {{2.5f, 2.2f, 0}, {2.5f, 2.2f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PayBoard f;
        // The cells must belong to the kingdom before Put, because the house sends its troops
        // during the placement and they have landed by the time Put returns.
        for (engine::Vector2Int p : c.ownCells) f.Cell(p, f.blue);
        f.Put(Kind::House, *f.blue);
        // The troops are looked up below the grid's object, which is where they end up as
        // children.
        std::vector<Ref<Troop>> troops = f.grid->gameObject().GetComponentsInChildren<Troop>(true);
        ASSERT_EQ(troops.size(), 2u);
        for (std::size_t i = 0; i < troops.size(); ++i) {
            EXPECT_EQ(troops[i]->GetOwner(), Ref<Kingdom>(*f.blue));
            // Compares positions here, within 0.3. The order counts too: the two nearest cells are
            // equally far, and the first troop is expected on (2, 3), the second on (3, 2).
            ExpectScale(troops[i]->transform().position(), c.landings[i], 0.3f);
        }
    }
}

// Loads a building's data asset and expects either success or a ContentError that names the
// offending setting. A null error in a row means the content has to load.
TEST(BuildingContentChecks, AHouseWithoutADoorOrAShopCastleThatActivatesItselfIsRefused) {
    struct Case {
        const char* name;
        const char* type;
        const char* settings;
        const char* error;
    };
    // The castle row with no settings is refused over isCastle, so leaving the setting out counts
    // as having it on. A house, in turn, has to name a spawn point, but a shop may do without its
    // effect.
    const Case cases[] = {
        {"a house with its spawn point", "House", R"(, "spawnPoint": "@b")", nullptr},
        {"a house without", "House", "", "spawnPoint"},
        {"a castle for the shop", "Castle", R"(, "isCastle": false)", nullptr},
        {"a castle that is one from its first frame", "Castle", "", "isCastle"},
        {"a coffee shop without a number effect", "CoffeeShop", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildingBoard f;
        f.content.Write("templates/b.json",
                        std::string(R"({"name": "B", "id": "b", "components": [{"type": ")") + c.type +
                            R"(", "settings": {"isDebug": false, "buildingLayerMask": 256)" + c.settings + "}}]}");
        // The template is reached through the data asset's buildingPrefab, so loading data/b is
        // what sets off the check of the building.
        f.content.Write("data/b.json", R"({"type": "BuildingDataSO", "settings": {"buildingName": "B",
            "buildingPrefab": "template:b"}})");
        try {
            engine::Assets::LoadData("data/b");
            // Getting this far means nothing was refused, which is a failure for the rows that
            // name an error.
            EXPECT_FALSE(c.error) << "loaded";
        } catch (const engine::ContentError& e) {
            // ASSERT leaves the test when no error was expected, so find() below is never handed a
            // null pointer.
            ASSERT_TRUE(c.error) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

namespace {
// PayBoard with the game scene's interface: a camera over the board, the top bar's coin counter and coin icon
// under a controller, and the coin fly manager.
struct FlyingPayBoard : PayBoard {
    Ref<engine::Camera> camera;
    Ref<engine::Text> counter;
    Ref<engine::RectTransform> coinIcon;
    Ref<FlyobjectManager> manager;
    // The base constructor has already built the board. The interface is wired up completely
    // before the two closing steps, so its components find their references when they first run.
    FlyingPayBoard() {
        engine::Ui::SetScreenSizeOverride({540, 960});
        engine::GameObject& cam = engine::CreateGameObject("Main Camera");
        cam.tag = "MainCamera";
        // (3, 3) is the middle of the 6 by 6 board.
        cam.transform().localPosition = {3, 3, -10};
        camera = cam.AddComponent<engine::Camera>();
        {
            engine::CreationBatch batch;
            engine::CreateGameObject("UiManager").AddComponent<UiManager>();
        }
        engine::Canvas& hud = engine::CreateGameObject("HUD").AddComponent<engine::Canvas>();
        auto& icon = engine::CreateGameObject("CoinIcon", &hud.transform()).AddComponent<engine::RectTransform>();
        // Anchored to the canvas's top left corner, then moved 80 right and 80 down.
        icon.anchorMin = icon.anchorMax = {0, 1};
        icon.SetAnchoredPosition({80, -80});
        coinIcon = icon;
        auto& text = engine::CreateGameObject("CoinText", &hud.transform()).AddComponent<engine::RectTransform>();
        counter = text.gameObject().AddComponent<engine::Text>();
        auto& controller = hud.gameObject().AddComponent<GameSceneUiController>();
        controller.coinText = counter;
        controller.coinTransform = coinIcon;
        manager = flytest::MakeFlyobjectManager();
        Step(2);
    }
    // The override is global to the interface, so it is withdrawn here for the tests that run
    // afterwards.
    ~FlyingPayBoard() { engine::Ui::SetScreenSizeOverride({0, 0}); }
    // Icons in flight are children of the manager, so the child count drops as they finish.
    std::size_t Flying() const { return manager->transform().childCount(); }
};
}  // namespace

// Watches one payment for 160 frames and keeps three things: the largest number of icons in the
// air at once, where the first one appeared, and whether the counter flashed late.
TEST(CoinFlight, ThePlayersPaymentsFlyCoinsToTheCounterAndTheComputersFlyNone) {
    struct Case {
        const char* name;
        Kind kind;
        bool player;
        std::size_t icons;
    };
    const Case cases[] = {
        {"player's castle", Kind::Castle, true, CoinFlights::kIconsPerPayment},
        {"player's coffee shop", Kind::Shop, true, CoinFlights::kIconsPerPayment},
        {"computer's castle", Kind::Castle, false, 0},
        {"computer's coffee shop", Kind::Shop, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlyingPayBoard f;
        Kingdom& side = c.player ? *f.blue : *f.red;
        Ref<Building> building = f.Put(c.kind, side);
        f.AddTroop(side, {2.5f, 2.5f, 0}, false);
        std::size_t most = 0;
        engine::Vector3 firstAt;
        bool flashed = false;
        // Icons move in screen space, so the building's world position is converted before it can
        // be compared with theirs.
        const engine::Vector3 screen = f.camera->WorldToScreenPoint(building->transform().position());
        for (int frame = 0; frame < 160; ++frame) {
            f.Step();
            // most is still 0 in the first frame that has an icon, so the position is taken once,
            // before the icon has gone far. Updating most first would leave firstAt unset.
            if (f.Flying() > 0 && most == 0) firstAt = f.manager->transform().GetChild(0).position();
            most = std::max(most, f.Flying());
            // The counter turns green again as a coin lands (after the payment's own flash is over).
            if (frame > 30 && f.counter->color.r == 0 && f.counter->color.g == 1) flashed = true;
        }
        EXPECT_EQ(most, c.icons);
        EXPECT_EQ(f.Flying(), 0u) << "every icon has landed and gone";
        // For the computer's buildings no icon appeared, so firstAt holds no position and there is
        // no landing to check.
        if (c.icons == 0) continue;
        EXPECT_TRUE(flashed) << "the landing coins flash the counter";
        EXPECT_NEAR(firstAt.x, screen.x, 21) << "from the building's place on the screen";
        EXPECT_NEAR(firstAt.y, screen.y, 21);
        // One payment stays 5 coins, however many icons carried it.
        EXPECT_EQ(f.Coins(), 5);
    }
}
