/*
 * Checks which tutorial step is shown, stored and counted as ended when a scene starts, when a
 * step ends and when the scene is loaded again. A TutorialWorld generates a manager with any
 * number of steps, and the tests write the preference key before Start, step two frames to get the
 * current step shown, then call the manager. Progress lives in Preferences and the GameManager
 * outlives Unload, so a second Start on the same world acts as a reload. Shown and Stored read
 * back the two sides of the result, the active objects and the saved id.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/content/Template.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Tutorial/Tutorial.h"
#include "game/Scripts/Tutorial/TutorialManager.h"
#include "game/Scripts/Tutorial/TutorialMessage.h"
#include "tests/game/GridBoardFixture.h"
#include "tests/game/SaveLoadTestSupport.h"

using engine::Preferences;
using engine::Ref;

namespace {

// A game manager (for the player's level), and a tutorial of `steps` steps whose objects start inactive.
class TutorialWorld {
public:
    explicit TutorialWorld(int steps, int level = 1) : steps_(steps), level_(level) {
        // The sink captures this, so the destructor has to put the previous one back. Its body
        // runs before the members are destroyed, so lines logged during their teardown no longer
        // reach the warnings vector. Info lines and those with another prefix are dropped.
        previous_ = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
            if (level != engine::LogLevel::Info && line.starts_with("TutorialManager")) warnings.emplace_back(line);
        });
    }
    ~TutorialWorld() { engine::Log::SetSink(previous_); }

    // Builds the scene (a scene start); the manager's first frame runs on the next Step.
    void Start() {
        // Unload destroys only the tutorial's root, so on a second Start the manager from the
        // first is still there and is used again. The inner scope closes the batch before the
        // level is set on the instance.
        if (!GameManager::instance) {
            engine::CreationBatch batch;
            auto& gm = engine::CreateGameObject("GameManager").AddComponent<GameManager>();
            gm.isDebug = true;
        }
        GameManager::instance->UpdateCurrentLevel(level_);
        std::string steps, refs;
        for (int i = 1; i <= steps_; ++i) {
            const std::string n = std::to_string(i);
            // Each step adds two sibling objects. For i = 2 these are Step2, a Tutorial with id 2
            // that points to @tut/Look2, and the inactive Look2, while refs gains "@tut/Step2".
            // The comma goes before every entry but the first, so 0 steps give two valid empty
            // lists.
            steps += std::string(i > 1 ? "," : "") + R"({"name": "Step)" + n +
                     R"(", "components": [{"type": "Tutorial", "settings": {"id": )" + n +
                     R"(, "tutorialObject": "@tut/Look)" + n + R"("}}]}, {"name": "Look)" + n +
                     R"(", "active": false})";
            refs += std::string(i > 1 ? "," : "") + "\"@tut/Step" + n + "\"";
        }
        root = engine::Instantiate(MakeTemplate("tutorial", R"({"name": "Tutorial", "id": "tut", "components": [
            {"type": "TutorialManager", "settings": {"allTutorials": [)" +
                                                                refs + R"(]}}], "children": [)" + steps + "]}"));
        manager = root->GetComponent<TutorialManager>();
    }
    // The scene goes (a reload).
    void Unload() { engine::DestroyImmediate(*root); }

    // The steps whose objects are active, by id.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (int i = 1; i <= steps_; ++i)
            if (root->transform().Find("Look" + std::to_string(i))->gameObject().activeSelf()) out.push_back(i);
        return out;
    }
    // The default of -99 marks an absent key and differs from every id the tests store, including
    // the damaged values 0 and -5.
    static int Stored(const char* key) { return Preferences::GetInt(key, -99); }

    TempDataDir data;
    engine::FrameDriver driver;
    Ref<engine::GameObject> root;
    Ref<TutorialManager> manager;
    std::vector<std::string> warnings;

private:
    int steps_, level_;
    engine::Log::Sink previous_;
};

}  // namespace

TEST(TutorialStart, ShowsTheStoredStepOneFrameAfterTheFirstFrame) {
    struct Case {
        const char* name;
        int steps;
        int stored;  // "TUTORIAL_ID_" before the start; 0: no key (-1 and 0 as values come as a damaged store)
        bool hasKey;
        std::vector<int> shown;
        int storedAfter;
    };
    const Case cases[] = {
        {"first run creates the key with 1", 3, 0, false, {1}, 1},
        {"at step 3: shown without a level gate", 5, 3, true, {3}, 3},
        {"past the last step: nothing", 3, 4, true, {}, 4},
        {"no steps: nothing", 0, 0, false, {}, 1},
        {"a stored 0 reads as 1", 3, 0, true, {1}, 0},
        {"a negative stored id reads as 1", 3, -5, true, {1}, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TutorialWorld w(c.steps);
        if (c.hasKey) Preferences::SetInt("TUTORIAL_ID_", c.stored);
        w.Start();
        w.driver.Step();  // the manager's first frame
        EXPECT_TRUE(w.Shown().empty()) << "not on the first frame";
        w.driver.Step();
        EXPECT_EQ(w.Shown(), c.shown);
        // Reading a damaged id as 1 does not repair the store: 0 and -5 are still there
        // afterwards. Only a missing key is written, and that happens even with no steps.
        EXPECT_EQ(TutorialWorld::Stored("TUTORIAL_ID_"), c.storedAfter);
        EXPECT_TRUE(w.warnings.empty()) << (w.warnings.empty() ? "" : w.warnings[0]);
    }
}

TEST(TutorialEnd, AdvancesThroughTheLevelGates) {
    struct Case {
        const char* name;
        int steps, level, at;  // the current step, which is ended at once
        int storedAfter;
        std::vector<int> shown;
        bool finished;
        std::vector<int> shownAtNextStart;
    };
    // The rows end the current step at once, without the delay. They show that step 3 opens at
    // level 3 but not at level 1, and step 4 at level 6 but not at level 3. A gate holds back only
    // the immediate advance: the id is stored anyway, so the next start shows the step at the same
    // level.
    const Case cases[] = {
        {"step 2 ended at level 1: step 3 waits for the next start, which shows it", 5, 1, 2, 3, {}, false, {3}},
        {"step 2 ended at level 3: step 3 at once", 5, 3, 2, 3, {3}, false, {3}},
        {"step 3 ended at level 3: step 4 needs level 6", 5, 3, 3, 4, {}, false, {4}},
        {"step 3 ended at level 6: step 4 at once", 5, 6, 3, 4, {4}, false, {4}},
        {"step 4 ended at level 10: step 5 at once", 6, 10, 4, 5, {5}, false, {5}},
        {"step 5 ended: step 6 has no gate", 6, 1, 5, 6, {6}, false, {6}},
        {"the last step ended: finished, and never shown again", 2, 1, 2, 3, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TutorialWorld w(c.steps, c.level);
        Preferences::SetInt("TUTORIAL_ID_", c.at);
        w.Start();
        w.driver.Step(2);
        ASSERT_EQ(w.Shown(), std::vector<int>{c.at});
        w.manager->EndTutorial(c.at, false);
        EXPECT_EQ(TutorialWorld::Stored("TUTORIAL_ID_"), c.storedAfter);
        EXPECT_EQ(w.Shown(), c.shown);
        EXPECT_EQ(w.manager->IsTutorialFinished(), c.finished);
        EXPECT_EQ(TutorialWorld::Stored("isTutorialFinished"), c.finished ? 1 : -99);
        EXPECT_TRUE(w.manager->IsTutorialEnded(c.at));
        EXPECT_FALSE(w.manager->IsTutorialEnded(c.storedAfter));

        w.Unload();
        w.Start();
        // Checked before any frame is stepped, so the new manager must already know the finished
        // state as soon as the scene is built.
        EXPECT_EQ(w.manager->IsTutorialFinished(), c.finished);
        w.driver.Step(2);
        EXPECT_EQ(w.Shown(), c.shownAtNextStart);
    }
}

TEST(TutorialEnd, EndingAnotherStepStillMovesTheCurrentIdByOne) {
    TutorialWorld w(5);
    Preferences::SetInt("TUTORIAL_ID_", 2);
    w.Start();
    w.driver.Step(2);
    w.manager->StartTutorial(4);
    // The outer parentheses keep the preprocessor from taking the comma inside the braces as the
    // start of another macro argument.
    EXPECT_EQ(w.Shown(), (std::vector<int>{2, 4}));
    w.manager->EndTutorial(4, false);
    EXPECT_EQ(TutorialWorld::Stored("TUTORIAL_ID_"), 3);
    EXPECT_EQ(w.Shown(), (std::vector<int>{2})) << "step 3 waits for level 3; step 4's object went";
}

TEST(TutorialEnd, DelayedAdvanceRunsOnUnscaledTimeAndGoesWithTheScene) {
    struct Case {
        const char* name;
        bool reload;  // the scene goes 1 s after the end
    };
    for (const Case& c : {Case{"time scale 0", false}, Case{"a reload before the advance", true}}) {
        SCOPED_TRACE(c.name);
        TutorialWorld w(3);
        w.Start();
        w.driver.Step(2);
        engine::Time::SetTimeScale(0);
        w.manager->EndTutorial(1, true);
        EXPECT_TRUE(w.Shown().empty()) << "the step's object goes at once";
        EXPECT_EQ(TutorialWorld::Stored("TUTORIAL_ID_"), 1);
        w.driver.StepSeconds(1.0f);
        if (c.reload) w.Unload();
        // This brings the total to 1.1875 s, just short of the 1.25 s delay, and the next 0.125 s
        // brings it to 1.3125 s, just past it. In the reload case the manager goes at 1 s, so the
        // id must stay at 1.
        w.driver.StepSeconds(0.1875f);
        EXPECT_EQ(TutorialWorld::Stored("TUTORIAL_ID_"), 1) << "not before 1.25 s";
        w.driver.StepSeconds(0.125f);
        EXPECT_EQ(TutorialWorld::Stored("TUTORIAL_ID_"), c.reload ? 1 : 2);
        // After a reload the root is destroyed, so Shown, which goes through it, can only be asked
        // in the other case.
        if (!c.reload) EXPECT_EQ(w.Shown(), std::vector<int>{2});
        engine::Time::SetTimeScale(1);
    }
}

TEST(TutorialEnd, StepIdsOutsideTheListDoNothingButLog) {
    TutorialWorld w(2);
    w.Start();
    w.driver.Step(2);
    // Ids count from 1, so with two steps 0 and 3 lie just outside either end. Three ids with two
    // calls each give the six warnings expected below.
    for (int id : {0, 3, -1}) {
        w.manager->StartTutorial(id);
        w.manager->EndTutorial(id, false);
    }
    EXPECT_EQ(w.warnings.size(), 6u);
    EXPECT_EQ(TutorialWorld::Stored("TUTORIAL_ID_"), 1);
    EXPECT_EQ(w.Shown(), std::vector<int>{1});
}
