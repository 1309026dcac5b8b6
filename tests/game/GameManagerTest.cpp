/*
 * These tests start a game manager over a temporary data directory and check the four record files
 * it loads, creates and saves. The file contents are compared byte for byte with the expected
 * encodings, so a change of format shows up as well as a change of value. Files are removed, aged
 * or written in a slightly different form beforehand to tell a real write from an untouched file.
 * The last part loads scene files from a temporary content folder and checks that a bad building
 * list is refused at load time.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/base/Log.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/SaveLoadManager.h"
#include "game/Scripts/Utility/VibrationManager.h"
#include "tests/game/SaveLoadTestSupport.h"

using engine::Ref;

namespace {

// The tick count that a first run stores as freeLuckySpinTime. It is checked both in the file and
// in the loaded record.
constexpr std::uint64_t kResetDateData = 630'823'248'000'000'000ull;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// An empty data dir, a fresh world and the log's warnings kept for the test.
class GameManagerFixture {
public:
    // Keeps everything above Info, errors included, so a test that counts entries sees both kinds.
    GameManagerFixture() {
        previous_ = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
            if (level != engine::LogLevel::Info) warnings.emplace_back(line);
        });
    }
    // The sink captures this fixture, so it must not stay installed after it.
    ~GameManagerFixture() { engine::Log::SetSink(previous_); }

    // A game manager on its own object, its settings set before its creation step runs.
    Ref<GameManager> Create(bool isDebug = true, std::int32_t initialCoins = 100000) {
        // The batch ends when the function returns, after the settings are in place. The creation
        // step runs then, so the records are already loaded when the caller gets the reference.
        engine::CreationBatch batch;
        auto& go = engine::CreateGameObject("GameManager");
        auto& gm = go.AddComponent<GameManager>();
        gm.isDebug = isDebug;
        gm.InitialCoinAmountForDebug = initialCoins;
        return Ref<GameManager>(gm);
    }

    // Declared before the driver and therefore destroyed after it: the directory outlasts the
    // driver's teardown.
    TempDataDir data;
    engine::FrameDriver driver;
    std::vector<std::string> warnings;

private:
    engine::Log::Sink previous_;
};

}  // namespace

TEST(GameManagerStart, FirstRunCreatesTheFourRecords) {
    struct Case {
        const char* name;
        bool isDebug;
        std::int32_t initial;
        std::int32_t balance;
    };
    // The debug amount counts only with isDebug set; in the last case 100000 is given and the
    // balance is still 0.
    const Case cases[] = {
        {"debug build with the default amount", true, 100000, 100000},
        {"debug build with another amount", true, 250, 250},
        {"debug cleared", false, 100000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameManagerFixture f;
        Ref<GameManager> gm = f.Create(c.isDebug, c.initial);
        EXPECT_TRUE(GameManager::instance.IsSameAs(gm));
        EXPECT_EQ(engine::Application::targetFrameRate(), 60);
        EXPECT_EQ(gm->GetCurrentCoinAmount(), c.balance);
        // All four files exist right after creation, without a frame being stepped.
        EXPECT_EQ(f.data.Read("/preference.dat"), golden::Preference(true, true, true));
        EXPECT_EQ(f.data.Read("/economy.dat"), golden::Economy({{0, c.balance}}));
        EXPECT_EQ(f.data.Read("/playerData.dat"), golden::Player(1));
        EXPECT_EQ(f.data.Read("/gameMetaData.dat"), golden::Meta(kResetDateData));
        EXPECT_EQ(gm->GetPlayerData()->currentLevelId, 1);
        EXPECT_EQ(gm->GetGameMetaData()->freeLuckySpinTime.Ticks(), static_cast<std::int64_t>(kResetDateData));
        // It keeps its object across scene loads.
        EXPECT_EQ(gm->gameObject().scene(), &engine::SceneManager::PersistentScene());
    }
}

TEST(GameManagerStart, StoredRecordsWinAndAreNotRewritten) {
    GameManagerFixture f;
    // Written by another writer, so a rewrite by this one would show in the bytes.
    const std::string other = "Other, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    golden::EconomyNames names = golden::OurNames();
    names.module = other;
    f.data.Write("/economy.dat", golden::Economy({{0, 250}}, 1, 3, names));
    f.data.Write("/preference.dat", golden::Preference(false, true, false, other));
    f.data.Write("/playerData.dat", golden::Player(5, other));
    f.data.Write("/gameMetaData.dat", golden::Meta(77, other));
    // The snapshot covers the whole directory, so an additional file would be noticed too, not
    // just a changed one.
    const auto before = f.data.Files();

    Ref<GameManager> gm = f.Create(true, 100000);
    // The stored 250 wins although this is a debug start with 100000.
    EXPECT_EQ(gm->GetCurrentCoinAmount(), 250);
    EXPECT_FALSE(gm->GetPreferenceData()->isBgmOn);
    EXPECT_TRUE(gm->GetPreferenceData()->isSfxOn);
    EXPECT_EQ(gm->GetPlayerData()->currentLevelId, 5);
    EXPECT_EQ(f.data.Read("/economy.dat"), golden::Economy({{0, 250}}, 1, 3, names));
    EXPECT_EQ(f.data.Read("/preference.dat"), golden::Preference(false, true, false, other));
    EXPECT_EQ(f.data.Files(), before);
}

TEST(GameManagerStart, OnlyMissingOrDamagedFilesAreReplaced) {
    struct Case {
        const char* name;
        const char* file;
        bool damaged;  // else deleted
    };
    const Case cases[] = {
        {"meta file deleted", "/gameMetaData.dat", false},
        {"economy file cut short", "/economy.dat", true},
        {"preference file cut short", "/preference.dat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameManagerFixture f;
        f.Create();
        f.driver.Step();
        // Ends the first run and gives the second an empty scene, so the new manager has to read
        // the files rather than meet the old one.
        engine::Application::ResetAll();  // the next run
        engine::SceneManager::CreateEmptyScene();
        // What the first run wrote are the defaults, so the same bytes are expected once the file
        // has been replaced.
        const std::vector<std::uint8_t> whole = f.data.Read(c.file);
        if (c.damaged) {
            // Keeps the first 40 bytes, so the file exists but can't be read to its end.
            f.data.Write(c.file, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40));
        } else {
            f.data.Remove(c.file);
        }
        // Ageing the files makes any later write recognisable, even one that puts back identical
        // bytes.
        f.data.AgeAllFiles();

        Ref<GameManager> gm = f.Create();
        for (const char* file : {"/preference.dat", "/economy.dat", "/playerData.dat", "/gameMetaData.dat"}) {
            SCOPED_TRACE(file);
            EXPECT_EQ(f.data.WrittenSinceAged(file), std::string(file) == c.file);
        }
        EXPECT_EQ(f.data.Read(c.file), whole);  // the defaults again
        // A damaged file is kept under a second name before the defaults take its place. A deleted
        // one leaves nothing to keep.
        EXPECT_EQ(f.data.Exists(std::string(c.file) + ".bad"), c.damaged);
        EXPECT_EQ(gm->GetCurrentCoinAmount(), 100000);
        // The list also holds other warnings, from both runs, so only those that mention the
        // set-aside file are counted.
        const auto setAside = std::count_if(f.warnings.begin(), f.warnings.end(),
                                            [](const std::string& w) { return w.find(".bad") != std::string::npos; });
        EXPECT_EQ(setAside, c.damaged ? 1 : 0);
    }
}

TEST(GameManagerStart, SecondManagerRemovesItselfAndWritesNothing) {
    GameManagerFixture f;
    Ref<GameManager> first = f.Create();
    // 100000 - 100 = 99900, a balance that differs from the default, so a reset by the second
    // manager would show.
    first->AddCoins(-100);
    f.driver.Step();
    // Serves as a trap: a manager that ran its normal start would find the file missing and write
    // it again.
    f.data.Remove("/playerData.dat");

    Ref<GameManager> second = f.Create(false, 0);
    f.driver.Step();
    EXPECT_FALSE(second);  // its whole object went
    EXPECT_TRUE(GameManager::instance.IsSameAs(first));
    EXPECT_EQ(first->GetCurrentCoinAmount(), 99900);
    EXPECT_FALSE(f.data.Exists("/playerData.dat"));
}

TEST(GameManagerStart, FirstFrameHandsTheHapticsSwitchOver) {
    GameManagerFixture f;
    // The third switch is the haptics one, stored as off, while the vibration manager starts as
    // on.
    f.data.Write("/preference.dat", golden::Preference(true, true, false));
    Ref<VibrationManager> vibration;
    {
        engine::CreationBatch batch;
        vibration = engine::CreateGameObject("Vibration").AddComponent<VibrationManager>();
    }
    f.Create();
    // Creating the manager loads the record but doesn't pass it on yet; that happens in the first
    // frame.
    EXPECT_TRUE(vibration->IsVibrationOn());
    f.driver.Step();
    EXPECT_FALSE(vibration->IsVibrationOn());
    // No sound manager in this scene: said in the log, and the start goes on.
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_NE(f.warnings[0].find("AudioManager"), std::string::npos);
}

namespace {
// The game scene as content would build it: a game manager (and whatever else the test adds).
class GameSceneSource : public engine::SceneSource {
public:
    int builds = 0;
    int SceneCount() const override { return 2; }
    std::string SceneName(int buildIndex) const override { return buildIndex == 1 ? "Game" : "Loading"; }
    void Prepare(int) override {}
    void Build(int, engine::Scene&) override {
        ++builds;
        // Every build adds a manager, as reloading a real scene would. From the second build on it
        // meets the one that was kept.
        engine::CreateGameObject("GameManager").AddComponent<GameManager>();
    }
};
}  // namespace

TEST(GameManagerStart, RestartKeepsTheRecordsAndWritesNothing) {
    GameManagerFixture f;
    auto source = std::make_shared<GameSceneSource>();
    engine::SceneManager::SetSource(source);
    // Builds the scene at once, unlike the LoadScene call below, which is followed by two frames.
    engine::SceneManager::LoadSceneNow(1);
    f.driver.Step();
    const Ref<GameManager> kept = GameManager::instance;
    ASSERT_TRUE(kept);
    kept->AddCoins(-40);
    const auto preference = kept->GetPreferenceData();
    f.data.AgeAllFiles();

    engine::SceneManager::LoadScene(1);  // the restart
    f.driver.Step(2);
    // The scene was built twice, yet one manager is left: the new one gave way to the one in the
    // persistent scene.
    EXPECT_EQ(source->builds, 2);
    EXPECT_TRUE(GameManager::instance.IsSameAs(kept));
    EXPECT_EQ(engine::SceneManager::FindObjectsOfType<GameManager>().size(), 1u);
    EXPECT_EQ(kept->GetCurrentCoinAmount(), 99960);
    // Compares pointers: the record is the same object, not an equal one read again from the file.
    EXPECT_EQ(kept->GetPreferenceData(), preference);
    for (const char* file : {"/preference.dat", "/economy.dat", "/playerData.dat", "/gameMetaData.dat"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(f.data.WrittenSinceAged(file));
    }
    // The source is global state, so it is taken out again for the tests that follow.
    engine::SceneManager::SetSource(nullptr);
}

TEST(GameManagerCoins, AddCoinsChangesSavesAndSaturates) {
    struct Case {
        const char* name;
        std::int32_t start;
        int amount;
        std::int32_t expected;
    };
    // The sums are clamped to the 32-bit range: kMax - 5 + 10 would be 5 too high and stops at
    // kMax. The last case needs no clamping, since 2147483647 - 2147483648 = -1, but a version
    // that negated the amount first would overflow.
    const Case cases[] = {
        {"a gain", 100, 25, 125},
        {"zero changes nothing but still saves", 100, 0, 100},
        {"a cost beyond the balance goes negative", 30, -50, -20},
        {"a gain stops at the top", kMax - 5, 10, kMax},
        {"a loss stops at the bottom", kMin + 5, -10, kMin},
        {"the largest loss from the top", kMax, kMin, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameManagerFixture f;
        f.data.Write("/economy.dat", golden::Economy({{0, c.start}}));
        Ref<GameManager> gm = f.Create();
        // With the file gone, finding it again proves that AddCoins saved, even when the amount
        // was 0 and the balance didn't change.
        f.data.Remove("/economy.dat");
        gm->AddCoins(c.amount);
        EXPECT_EQ(gm->GetCurrentCoinAmount(), c.expected);
        EXPECT_EQ(f.data.Read("/economy.dat"), golden::Economy({{0, c.expected}}, 2, 3));
    }
}

TEST(GameManagerRecords, UpdatesAreSavedAtOnce) {
    GameManagerFixture f;
    Ref<GameManager> gm = f.Create();
    // The getter hands out the shared record itself, so the change on the next line is already in
    // the manager; the update call is what writes it to disk.
    auto preference = gm->GetPreferenceData();
    preference->isBgmOn = false;  // the settings popup flips a switch in the record it got
    gm->UpdatePreferenceData(preference);
    EXPECT_EQ(f.data.Read("/preference.dat"), golden::Preference(false, true, true));
    gm->UpdateCurrentLevel(3);
    EXPECT_EQ(f.data.Read("/playerData.dat"), golden::Player(3));
    auto meta = std::make_shared<GameMetaData>();
    meta->freeLuckySpinTime = engine::DateTime::FromTicks(99);
    gm->UpdateGameMetadata(meta);
    EXPECT_EQ(f.data.Read("/gameMetaData.dat"), golden::Meta(99));
    // The manager keeps the very object it was given, so the caller goes on sharing it.
    EXPECT_EQ(gm->GetGameMetaData(), meta);
}

TEST(GameManagerBuildings, RandomDefinitionsAreUniformOverTheList) {
    GameManagerFixture f;
    Ref<GameManager> gm = f.Create();
    // Before a list is set there is nothing to choose from, and the answer is null.
    EXPECT_EQ(gm->GetRandomBuildingData(), nullptr);

    auto a = std::make_shared<BuildingDataSO>("A", "", 10);
    auto b = std::make_shared<BuildingDataSO>("B", "", 20);
    gm->SetAllBuildingData({a});
    for (int i = 0; i < 20; ++i) EXPECT_EQ(gm->GetRandomBuildingData(), a);

    // A fixed seed makes the 3000 draws the same on every run.
    engine::Random::InitState(7);
    // An entry listed twice counts twice, so `a` is expected in 2 of 3 draws. The standard
    // deviation of that share is about 0.009, which puts the margin of 0.03 at more than three of
    // them.
    gm->SetAllBuildingData({a, a, b});
    int as = 0, bs = 0;
    for (int i = 0; i < 3000; ++i) {
        const auto d = gm->GetRandomBuildingData();
        as += d == a;
        bs += d == b;
    }
    // Rules out a null or any other result among the draws.
    EXPECT_EQ(as + bs, 3000);
    EXPECT_NEAR(as / 3000.0, 2.0 / 3.0, 0.03);
}

#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ContentError.h"

namespace {
// A content folder of its own: one building template, building definitions, and scene files.
class ContentFolder {
public:
    ContentFolder() : previousRoot_(engine::Assets::contentRoot()) {
        Write("templates/house.json", R"({"name": "House", "components": [{"type": "Building",
            "settings": {"isDebug": false, "buildingLayerMask": 1}}]})");
        Write("data/house.json", R"({"type": "BuildingDataSO", "settings": {"buildingName": "House",
            "buildingDescription": "Sends troops", "buildingCost": 40, "buildingPrefab": "template:house"}})");
        // A definition without buildingPrefab, for the case that must be refused.
        Write("data/hollow.json", R"({"type": "BuildingDataSO", "settings": {"buildingName": "Hollow"}})");
        engine::Assets::SetContentRoot(dir_.dir().string());
    }
    ~ContentFolder() { engine::Assets::SetContentRoot(previousRoot_); }
    // Creates the parent folders first, because opening a file for writing doesn't create them.
    void Write(const std::string& id, const std::string& text) {
        std::filesystem::create_directories((dir_.dir() / id).parent_path());
        std::ofstream(dir_.dir() / id) << text;
    }
    // Wraps the settings in a scene with a single game manager. It returns the full path, as the
    // scene loader is given a file and not a content id. The counter gives each scene of a folder
    // its own file.
    std::string Scene(const std::string& settings) {
        const std::string id = "scenes/s" + std::to_string(++count_) + ".json";
        Write(id, R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager", "settings": )" +
                      settings + "}]}]}");
        return (dir_.dir() / id).string();
    }

private:
    TempDataDir dir_;  // used as a content root here, not as the data dir
    std::string previousRoot_;
    int count_ = 0;
};
}  // namespace

TEST(GameManagerContent, BuildingListIsCheckedWhenTheSceneLoads) {
    struct Case {
        const char* name;
        const char* settings;
        const char* error;  // nullptr: loads
    };
    // `error` names the setting that the message must mention, so whoever edits the content can
    // find the fault.
    const Case cases[] = {
        {"one definition, listed twice", R"({"isDebug": false, "allBuildingData": ["data/house", "data/house"]})",
         nullptr},
        {"empty list", R"({"allBuildingData": []})", "allBuildingData"},
        {"no list", R"({"isDebug": true})", "allBuildingData"},
        {"a hole in the list", R"({"allBuildingData": ["data/house", null]})", "allBuildingData"},
        {"a definition without its template", R"({"allBuildingData": ["data/hollow"]})", "buildingPrefab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the fixture, so the content folder is still there while the fixture is
        // torn down.
        ContentFolder content;
        GameManagerFixture f;
        const std::string scene = content.Scene(c.settings);
        if (!c.error) {
            engine::Content::LoadSceneFile(scene, engine::SceneManager::GetActiveScene());
            ASSERT_TRUE(GameManager::instance);
            // The repeated entry is kept as two, which is how a definition can be given more
            // weight in the random choice.
            EXPECT_EQ(GameManager::instance->AllBuildingData().size(), 2u);
            EXPECT_EQ(GameManager::instance->GetRandomBuildingData()->BuildingCost(), 40);
            EXPECT_EQ(GameManager::instance->GetCurrentCoinAmount(), 0);  // the scene's isDebug
            continue;
        }
        try {
            engine::Content::LoadSceneFile(scene, engine::SceneManager::GetActiveScene());
            // Reached only if a bad scene loads without an exception. An exception of another type
            // isn't caught here and fails the test as well.
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}
