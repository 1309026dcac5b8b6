/*
 * Assembles the purchase scene in the order its parts depend on one another, then plays pointer
 * scripts into it and reads the outcome. The constructor sets the process-wide state, creates the
 * managers in one batch, lays out the cells and finally instantiates toast and shop. A test
 * usually picks a card from ShownCards, calls DragCardTo with a position from FingerFor, steps
 * frames and checks coins, buildings, effects and toast. The destructor undoes the pointer script,
 * the platform choice and the event subscriptions.
 */
#pragma once
// The road of one purchase without a window: a small board whose cells carry colliders on the cell layer, a main
// camera over it, the pool, the sound manager (effects recorded in the audio journal), the game manager with a
// chosen balance, the toast and the shop with the shipped card template. The pointer is driven by scripts in
// screen pixels; a building drawn 2.5 world units above the finger lands on a cell when the finger is that much
// below the cell's centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioJournal.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "game/Scripts/Audio Manager/AudioManager.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/Gameplay/InGameShop/BuildingCard.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"
#include "game/Scripts/SaveLoadManager.h"
#include "game/Scripts/UI/InGameStore.h"
#include "game/Scripts/UI/ToastMessageManager.h"
#include "game/Scripts/Utility/VibrationManager.h"
#include "tests/game/GridBoardFixture.h"
#include "tests/game/SaveLoadTestSupport.h"

// A building that counts its activations and shows its placement state (registered in PlacementTest.cpp).
class ProbeBuilding : public Building {
public:
    int activations = 0;
    // These getters expose inherited state that a test could not reach from outside the class.
    bool Dragging() const { return isDragging; }
    bool PlaceableSfxArmed() const { return canPlayPlaceableSfx; }
    engine::Ref<BuildingCard> Card() const { return cardToBePlaced; }
    // Calls the trigger handler directly, so a contact can be tested without moving colliders
    // together.
    void Touch(engine::Collider2D& other) { OnTriggerEnter2D(other); }

protected:
    void OnBuildingActivated() override { ++activations; }
};

// Tied to the building's layer mask below: 1 << 8 = 256. Change one and the other must follow, or
// buildings no longer match the cells.
constexpr int kCellLayer = 8;

inline engine::Template ProbeBuildingTemplate() {
    // The reference "@b/Sprite" starts from the id "b", while the root name "ProbeHouse" is what
    // Buildings() filters by.
    return MakeTemplate("probe_house", R"({
        "name": "ProbeHouse", "id": "b",
        "components": [
            {"type": "BoxCollider2D", "settings": {"isTrigger": true, "size": [0.8, 0.8]}},
            {"type": "ProbeBuilding", "settings": {"isDebug": false, "buildingLayerMask": 256,
                                                   "buildingSpriteRenderer": "@b/Sprite"}}
        ],
        "children": [{"name": "Sprite", "components": [{"type": "SpriteRenderer",
                                                        "settings": {"color": [1, 1, 1, 0.5]}}]}]
    })");
}

// The toast panel as the game scene holds it: Y 0 is its shown place, Y -450 lies below.
inline engine::Template ToastTemplate() {
    // The panel starts inactive, so ToastShown() is false until a message is displayed.
    return MakeTemplate("toast", R"({
        "name": "Toast", "id": "toast",
        "components": [{"type": "Canvas", "settings": {"sortingOrder": 50}},
                       {"type": "ToastMessageManager",
                        "settings": {"holderRect": "@toast/Area/Panel", "toastMessageText": "@toast/Area/Panel/Text"}}],
        "children": [{"name": "Area", "components": [{"type": "RectTransform", "settings": {
                          "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 520],
                          "sizeDelta": [0, 160]}}],
                      "children": [{"name": "Panel", "active": false,
                                    "components": [{"type": "RectTransform", "settings": {"sizeDelta": [700, 130]}},
                                                   {"type": "Image"}],
                                    "children": [{"name": "Text", "components": [{"type": "RectTransform"},
                                                                                 {"type": "Text"}]}]}]}]
    })");
}

// The shop row along the bottom, dealing the shipped card template.
inline engine::Template ShopTemplate(int buildingCount) {
    // The raw string is split to insert the number of cards. The card prefab is named by its
    // content id, so the content root must be set before this is instantiated.
    return MakeTemplate("shop", R"({
        "name": "ShopCanvas", "id": "shop",
        "components": [{"type": "Canvas"},
                       {"type": "InGameStore", "settings": {"buildingCardPrefab": "template:building_card",
                                                            "buildingCardParent": "@shop/CardRow",
                                                            "buildingCount": )" +
                                    std::to_string(buildingCount) + R"(}}],
        "children": [{"name": "CardRow", "components": [
            {"type": "RectTransform", "settings": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                                   "anchoredPosition": [0, 20], "sizeDelta": [-40, 470]}},
            {"type": "HorizontalLayoutGroup", "settings": {"spacing": 15, "childAlignment": 4,
                                                           "childForceExpandWidth": false,
                                                           "childForceExpandHeight": false}}]}]
    })");
}

// Filled in by the test before the fixture is built, since the values are used during
// construction. The defaults set 100 coins against a price of 10, so one house is affordable.
struct PurchaseOptions {
    int coins = 100;
    int buildingCount = 3;
    int cost = 10;
    engine::PlatformKind platform = engine::PlatformKind::Desktop;
};

class PurchaseFixture {
public:
    // First member, so the data directory is there before the scene and is removed after it.
    TempDataDir data;
    BoardFixture board;  // the frame driver (1/64 s) and the cells
    // Non-owning; set from the references the board returns.
    Kingdom* player = nullptr;
    Kingdom* enemy = nullptr;
    engine::Ref<engine::Camera> camera;
    engine::Ref<ObjectPool> pool;
    engine::Ref<AudioManager> audio;
    engine::Ref<GameManager> gm;
    engine::Ref<ToastMessageManager> toast;
    engine::Ref<InGameStore> store;
    std::shared_ptr<BuildingDataSO> house;
    // Raised by the subscriptions made in the constructor. Those capture this, so the fixture must
    // stay at one address while it lives.
    int placementStarts = 0, placementCompletes = 0;

    explicit PurchaseFixture(PurchaseOptions o = {}) {
        // Set before the first game object exists, so that components see the chosen platform from
        // the start.
        engine::Platform::SetKind(o.platform);
        engine::Assets::SetContentRoot(TERRITORY_SOURCE_DIR "/content");
        // The journal is global; without this, effects from an earlier test would be counted too.
        engine::AudioJournal::Clear();
        // The events are static and outlive the fixture, so the returned ids are kept for removal.
        startSub_ = Building::OnBuildingPlacementStart.AddFree([this] { ++placementStarts; });
        completeSub_ = Building::OnBuildingPlacementComplete.AddFree([this] { ++placementCompletes; });
        player = &board.AddKingdom("Blue", {0.3f, 0.5f, 1, 1}, true);
        enemy = &board.AddKingdom("Red", {1, 0.3f, 0.3f, 1});
        house = std::make_shared<BuildingDataSO>("House", "Sends 2 troops", o.cost, ProbeBuildingTemplate());
        {
            // Components in this block are added first and receive their fields afterwards. Keep
            // both within the batch, so that no manager starts with half of its settings.
            engine::CreationBatch batch;
            pool = engine::CreateGameObject("ObjectPool").AddComponent<ObjectPool>();
            auto& amObject = engine::CreateGameObject("AudioManager");
            auto& am = amObject.AddComponent<AudioManager>();
            am.bgmSource = engine::CreateGameObject("Music", &amObject.transform()).AddComponent<engine::AudioSource>();
            am.BGM = engine::AudioClip::CreateSilent("music", 4.0f);
            am.sfxSourcePrefab = MakeTemplate("sfx_source", R"({"name": "SfxSource",
                                                                 "components": [{"type": "AudioSource"}]})");
            // The clips are silent, but their names are what EffectsHeard compares: "placeable",
            // "card" and "placed".
            am.SetSoundAudioClipPairs({{Sound::GridPlaceable, engine::AudioClip::CreateSilent("placeable", 0.1f)},
                                       {Sound::BuildingCardShow, engine::AudioClip::CreateSilent("card", 0.1f)},
                                       {Sound::BuildingPlaced, engine::AudioClip::CreateSilent("placed", 0.1f)}});
            audio = am;
            auto& g = engine::CreateGameObject("GameManager").AddComponent<GameManager>();
            g.isDebug = true;
            // The chosen balance enters through the debug amount, hence isDebug on the line
            // before.
            g.InitialCoinAmountForDebug = o.coins;
            // The same shared object stays in house, so a test can compare a card's data with it.
            g.SetAllBuildingData({house});
            gm = g;
            engine::CreateGameObject("VibrationManager").AddComponent<VibrationManager>();
            auto& camObject = engine::CreateGameObject("Main Camera");
            camObject.tag = "MainCamera";
            camObject.transform().SetPosition({2.5f, 2.5f, -10});
            camera = camObject.AddComponent<engine::Camera>();
        }
        // After the batch, when the managers are complete, and before the shop deals its cards.
        BuildBoard();
        toast = engine::Instantiate(ToastTemplate())->GetComponent<ToastMessageManager>();
        store = engine::Instantiate(ShopTemplate(o.buildingCount))->GetComponent<InGameStore>();
    }
    ~PurchaseFixture() {
        // A leftover script would keep feeding pointer events into the next test.
        engine::Input::ClearScript();
        engine::Platform::SetKind(engine::PlatformKind::Desktop);
        // Without the removal, the static events would call into a destroyed fixture.
        Building::OnBuildingPlacementStart.RemoveById(startSub_);
        Building::OnBuildingPlacementComplete.RemoveById(completeSub_);
    }

    // Row y = 2 of a 5 x 3 board: obstacle, player's (free), player's (occupied), enemy's; the neutral cell
    // above the free one, another free player cell below it.
    GridCellComponent* freeCell = nullptr;
    GridCellComponent* freeCell2 = nullptr;
    GridCellComponent* neutralCell = nullptr;
    GridCellComponent* enemyCell = nullptr;
    GridCellComponent* obstacleCell = nullptr;
    GridCellComponent* occupiedCell = nullptr;

    // Adds what the plain board cell lacks for placement: the layer that the building's mask
    // selects and a trigger collider.
    GridCellComponent& AddCell(engine::Vector2Int pos, Kingdom* owner) {
        GridCellComponent& cell = board.AddCell(pos, owner);
        cell.gameObject().layer = kCellLayer;
        cell.gameObject().AddComponent<engine::BoxCollider2D>().isTrigger = true;
        return cell;
    }
    void BuildBoard() {
        obstacleCell = &AddCell({1, 2}, player);
        // The obstacle stands on the player's own cell, so a refusal there is due to the obstacle
        // and not to ownership.
        board.AddObstacle(*obstacleCell, ::ObstacleType::Breakable, 2, 2);
        freeCell = &AddCell({2, 2}, player);
        occupiedCell = &AddCell({3, 2}, player);
        // Named "Placed" and not "ProbeHouse", so Buildings() leaves this standing building out
        // and counts purchased ones.
        auto& other = engine::CreateGameObject("Placed").AddComponent<ProbeBuilding>();
        other.isDebug = false;
        // Makes the cell occupied through the game's own call, so its state is the one a real
        // placement leaves.
        occupiedCell->OnBuildingPlaced(engine::Ref<Building>(other));
        enemyCell = &AddCell({4, 2}, enemy);
        neutralCell = &AddCell({2, 3}, nullptr);
        freeCell2 = &AddCell({2, 1}, player);
    }

    // --- pointer ---
    // Where the finger goes for the dragged building to stand at `world`.
    engine::Vector2 FingerFor(const engine::Vector3& world) const {
        // Takes off the 2.5 units by which the building floats above the finger, then converts to
        // pixels. For a building at (-3, 8) the finger points at world (-3, 5.5).
        const engine::Vector3 s = camera->WorldToScreenPoint({world.x, world.y - 2.5f, 0});
        return {s.x, s.y};
    }
    engine::Vector2 FingerFor(const GridCellComponent& cell) const { return FingerFor(cell.transform().position()); }
    engine::Vector2 FingerOffBoard() const { return FingerFor(engine::Vector3{-3, 8, 0}); }
    static engine::Vector2 CardCenter(const BuildingCard& card) {
        engine::Ui::UpdateLayout();  // the row as the next frame's pointer events will find it
        return card.GetComponent<engine::RectTransform>()->ScreenCenter();
    }

    struct Pointer {
        double t;  // seconds from now
        const char* type;
        // Left empty for an event without a position, such as the release, which then carries
        // neither x nor y.
        std::optional<engine::Vector2> at;
        double duration = 0;
    };
    // Replaces the pointer script; times count from this frame.
    void Script(const std::vector<Pointer>& events) {
        nlohmann::json list = nlohmann::json::array();
        // Script times are absolute, so the offsets are added to the unscaled clock, which a
        // changed time scale does not affect.
        const double now = engine::Time::unscaledTime();
        for (const Pointer& p : events) {
            nlohmann::json e = {{"t", now + p.t}, {"type", p.type}};
            if (p.at) {
                e["x"] = p.at->x;
                e["y"] = p.at->y;
            }
            // Zero means no duration, and the key is left out.
            if (p.duration > 0) e["duration"] = p.duration;
            list.push_back(e);
        }
        std::string error;
        // A failed ASSERT returns from this function alone; the calling test goes on unless it
        // checks for the failure itself.
        ASSERT_TRUE(engine::Input::LoadScriptText(list.dump(), "test", &error)) << error;
    }
    // Press the card, glide the finger to `to`, hold, release: the release frame comes after `step` frames.
    void DragCardTo(const BuildingCard& card, engine::Vector2 to) {
        // The glide starts at 0.05 s and takes 0.1 s, so the finger rests on the target from 0.15
        // s until the release at 0.25 s. With frames of 1/64 s the release is due 16 frames from
        // now, and a test has to step past that to see the result.
        Script({{0, "down", CardCenter(card)}, {0.05, "move", to, 0.1}, {0.25, "up", std::nullopt}});
    }
    void Step(int frames = 1) { board.driver.Step(frames); }
    void StepSeconds(float s) { board.driver.StepSeconds(s); }

    // --- what the player sees ---
    std::vector<engine::Ref<BuildingCard>> ShownCards() const {
        // Cards in the order of the row's children; inactive ones and children without a
        // BuildingCard are skipped.
        std::vector<engine::Ref<BuildingCard>> out;
        for (engine::Transform* t : store->BuildingCardParent()->children())
            if (t->gameObject().activeInHierarchy())
                if (auto c = t->gameObject().GetComponent<BuildingCard>()) out.push_back(c);
        return out;
    }
    std::vector<engine::Ref<ProbeBuilding>> Buildings(bool activeOnly = true) const {
        // The argument asks for inactive objects as well, hence the negation.
        auto all = engine::SceneManager::FindObjectsOfType<ProbeBuilding>(!activeOnly);
        std::erase_if(all, [](const engine::Ref<ProbeBuilding>& b) { return b->gameObject().name != "ProbeHouse"; });
        return all;
    }
    // The first active building still being placed, or an empty reference if there is none.
    engine::Ref<ProbeBuilding> BuildingInPlacement() const {
        for (auto& b : Buildings())
            if (b->IsBeingPlaced()) return b;
        return {};
    }
    int EffectsHeard(const std::string& clip) const {
        int n = 0;
        // Counts one-shot plays since the fixture was built. The conditional binds more loosely
        // than &&, so 1 is added when both the kind and the clip name match.
        for (const engine::AudioEvent& e : engine::AudioJournal::events())
            n += e.kind == engine::AudioEvent::Kind::PlayOneShot && e.clip == clip ? 1 : 0;
        return n;
    }
    int Coins() const { return gm->GetCurrentCoinAmount(); }
    // Reads the balance from the save, independent of the one the manager holds in memory, so a
    // test can check that a purchase was also written. Gives -1 when no economy data can be
    // loaded.
    int SavedCoins() const {
        auto economy = SaveLoadManager::LoadEconomyDataData();
        std::int32_t coins = -1;
        if (economy) economy->economyData.TryGetValue(ECONOMY_TYPE::COIN, coins);
        return coins;
    }
    // Looks at the panel's own active flag; ToastText() can be read whether the panel is shown or
    // not.
    bool ToastShown() const { return toast->HolderRect()->gameObject().activeSelf(); }
    std::string ToastText() const { return toast->ToastMessageText()->text; }

private:
    // Subscription ids from the constructor, needed by the destructor to remove just these two
    // handlers.
    int startSub_ = 0, completeSub_ = 0;
};
