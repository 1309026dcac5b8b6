/*
 * Checks the mission chain: the delay after a mission, what a stored mission shows at start, how
 * an end leads to the next mission, and how placed buildings count. Tests write preferences first,
 * then call Build and step one frame, because the manager reads the stored state on its first
 * frame. Per-mission keys carry the mission's id ("Is Ended 3"), while "Current Mission" holds a
 * position in the list. From then on, time passes through the driver, and results are read from
 * the display and from the stored keys, where -99 means that nothing was stored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Time.h"
#include "engine/platform/Preferences.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/Mission/Mission.h"
#include "game/Scripts/Mission/MissionManager.h"
#include "game/Scripts/Mission/MissionProgressCounter.h"
#include "tests/game/MissionTestSupport.h"

using engine::Preferences;

namespace {

// Frames of 1/64 s until `done` holds (at most `limit` seconds); the time it first held.
template <class F>
float SecondsUntil(MissionWorld& w, F done, float limit = 6) {
    // The frame runs before the check, so a condition that already holds still costs one frame and
    // returns 1/64. The default limit of 6 s is 384 frames.
    for (int frame = 1; frame <= static_cast<int>(limit * 64); ++frame) {
        w.driver.Step();
        if (done()) return static_cast<float>(frame) / 64;
    }
    // Negative, so a condition that was never met fails the comparison with the expected positive
    // time.
    return -1;
}

}  // namespace

// The delay does not simply grow with the reward. 1, 5 and 19 lie on 0.75 + 0.1 per point, but 20
// falls back from 2.65 to 0.85, and 0 has its own value of 1.0. The cases stand on both sides of
// that drop, so a shifted threshold fails.
TEST(MissionEndDelay, FollowsTheRewardAsTheChainHasIt) {
    struct Case {
        int reward;
        float delay;
    };
    const Case cases[] = {{0, 1.0f},   {1, 0.85f},  {5, 1.25f},   {19, 2.65f},  {20, 0.85f},
                          {25, 1.35f}, {50, 1.95f}, {100, 1.25f}, {200, 1.75f}, {-25, 0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reward);
        EXPECT_NEAR(Mission::EndDelayFor(c.reward), c.delay, 1e-5f);
    }
}

// A mission stored as ended, started on the manager's first frame: the end click 0.75 s later, then the chain moves
// on after the reward's delay, 0.1 s more with dependent buildings.
TEST(MissionEndDelay, ChainMovesOnAfterTheClickAndTheDelay) {
    struct Case {
        const char* name;
        int reward;
        std::vector<int> dependent;
        float movesOnAt;  // seconds after the first frame
    };
    // The sums keep the parts visible: the click at 0.75 s, the delay listed for that reward in
    // the test above, and 0.1 s for dependent buildings. Reward 20 with buildings therefore moves
    // on at 1.7 s.
    const Case cases[] = {
        {"reward 0", 0, {}, 0.75f + 1.0f},
        {"reward 20", 20, {}, 0.75f + 0.85f},
        {"reward 25", 25, {}, 0.75f + 1.35f},
        {"reward 100", 100, {}, 0.75f + 1.25f},
        {"reward 20 with dependent buildings", 20, {7, 8}, 0.75f + 0.85f + 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second mission gives the chain somewhere to go. The first has id 3 but position 0,
        // so a mix-up of id and index would show.
        MissionWorld w({{.id = 3, .target = 5, .reward = c.reward, .dependent = c.dependent}, {.id = 4}});
        Preferences::SetInt("Is Ended 3", 1);
        w.Build();
        w.driver.Step();  // the first frame: mission 0 starts, stored as ended
        EXPECT_EQ(w.text(), "Mission Complete");
        // The end click is noticed by its medium haptic, the first one in this world.
        const float click = SecondsUntil(w, [&] { return w.mediumHaptics() > 0; });
        EXPECT_NEAR(click, 0.75f, 1.5f / 64);
        EXPECT_TRUE(w.particlesPlaying());
        const float movedOn = SecondsUntil(w, [&] { return MissionWorld::Stored("Current Mission") == 1; });
        // `movedOn` counts from the click frame, so the two times are added. The tolerance of one
        // and a half frames allows for a wait that ends on the following frame.
        EXPECT_NEAR(click + movedOn, c.movesOnAt, 1.5f / 64);
        EXPECT_EQ(w.text(), "Build") << "the next mission shows";
    }
}

// In the first case the stored progress is 2, yet "5 / 5" shows: an ended mission displays its
// full target whatever its progress key says.
TEST(MissionStart, ShowsTheStoredStateOfTheMission) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> stored;
        const char* text;
        const char* progress;
        float slider;
        bool arrow, completedLook;
    };
    const Case cases[] = {
        {"stored as ended: the completed display at once",
         {{"Is Ended 3", 1}, {"Current Progress 3", 2}},
         "Mission Complete",
         "5 / 5",
         5,
         false,
         true},
        {"an ended key of 2 is not ended", {{"Is Ended 3", 2}}, "Build 5 Houses", "0 / 5", 0, true, false},
        {"no progress key reads as 0", {}, "Build 5 Houses", "0 / 5", 0, true, false},
        {"the stored progress", {{"Current Progress 3", 3}}, "Build 5 Houses", "3 / 5", 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionWorld w({{.id = 3, .text = "Build 5 Houses", .target = 5, .reward = 20}});
        for (const auto& [key, value] : c.stored) Preferences::SetInt(key, value);
        w.Build();
        w.driver.Step();
        EXPECT_EQ(w.text(), c.text);
        EXPECT_EQ(w.progress(), c.progress);
        EXPECT_FLOAT_EQ(w.slider().maxValue, 5);
        EXPECT_FLOAT_EQ(w.slider().value(), c.slider);
        EXPECT_EQ(w.arrowActive(), c.arrow);
        EXPECT_EQ(w.buttonSprite(), c.completedLook ? w.endImg : w.activeImg);
        EXPECT_EQ(w.iconSprite(), c.completedLook ? w.doneIcon : w.activeIcon);
        EXPECT_EQ(w.shining(), c.completedLook);
        // Half a second is enough for the scale-in and still short of the end click at 0.75 s.
        w.driver.StepSeconds(0.5f);
        EXPECT_NEAR(w.buttonScale(), 1, 1e-4f) << "the button scales in";
        w.driver.StepSeconds(0.375f);  // past the 0.75 s of the completed display
        EXPECT_EQ(w.mediumHaptics(), c.completedLook ? 1 : 0);
        EXPECT_EQ(w.particlesPlaying(), c.completedLook);
        // False in both cases: a completed mission shines on its first frame but has stopped by
        // 0.875 s.
        EXPECT_EQ(w.shining(), false);
        if (c.completedLook) EXPECT_LT(w.buttonScale(), 1) << "the button shrinks away";
    }
}

TEST(MissionStart, AClickOnTheButtonsOfAShownMissionDoesNothing) {
    MissionWorld w({{.id = 1, .text = "Build a House", .target = 2}, {.id = 2}});
    w.Build();
    w.driver.Step();
    w.button().onClick.Invoke();
    w.manager->compassButton->onClick.Invoke();
    // 3 s is longer than the 1.75 s that a mission with reward 0 needs to move on, so a click that
    // ended the mission would be seen.
    w.driver.StepSeconds(3);
    EXPECT_EQ(w.text(), "Build a House");
    EXPECT_EQ(MissionWorld::Stored("Current Mission"), -99);
}

TEST(MissionEnd, ASecondEndWhileEndingIsIgnored) {
    // Three missions, so that moving on twice would show "Third" and store 2 instead of 1.
    MissionWorld w({{.id = 1, .target = 2}, {.id = 2, .text = "Second"}, {.id = 3, .text = "Third"}});
    w.Build();
    w.driver.Step();
    w.mission(0).CallMissionEnd();
    w.driver.StepSeconds(0.5f);
    w.mission(0).CallMissionEnd();  // during the completed display
    w.driver.StepSeconds(1.0f);
    w.mission(0).CallMissionEnd();  // while the button shrinks away
    w.driver.StepSeconds(3);
    EXPECT_EQ(MissionWorld::Stored("Current Mission"), 1) << "the chain moves on once";
    EXPECT_EQ(w.text(), "Second");
    EXPECT_EQ(w.mediumHaptics(), 1);
}

TEST(MissionChain, FirstFrameStartsTheStoredMission) {
    struct Case {
        const char* name;
        int missions;
        std::vector<std::pair<const char*, int>> stored;
        bool buttonActive, compassActive;
        std::vector<int> events;  // after 10 s
        int storedIndex;          // "Current Mission" after 10 s; -99: none
        const char* text;         // null: not checked
    };
    // A negative index is read as 0 but not written back, so -4 is still stored after 10 s.
    // Missions stored as ended are started all the same, which is why the last case expects the
    // events 0, 1 and 2.
    const Case cases[] = {
        {"no missions", 0, {}, false, false, {}, -99, nullptr},
        {"stored index at the end", 3, {{"Current Mission", 3}}, false, false, {}, 3, nullptr},
        {"stored index past the end", 3, {{"Current Mission", 9}}, false, false, {}, 9, nullptr},
        {"a negative stored index reads as 0", 3, {{"Current Mission", -4}}, true, true, {0}, -4, "Build 10"},
        {"two stored as ended: passed in turn, the third shown",
         3,
         {{"Is Ended 10", 1}, {"Is Ended 20", 1}, {"Current Progress 30", 1}},
         true,
         true,
         {0, 1, 2},
         2,
         "Build 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MissionSpec> chain;
        for (int i = 0; i < c.missions; ++i)  // ids unlike the indexes: the event carries the index
            chain.push_back({.id = 10 * (i + 1), .text = "Build " + std::to_string(10 * (i + 1)), .target = 2});
        MissionWorld w(chain);
        for (const auto& [key, value] : c.stored) Preferences::SetInt(key, value);
        std::vector<int> events;
        // Subscribed before Build so that the first start is not missed. The handler refers to the
        // local `events`, so it has to be removed before this pass of the loop ends.
        const int sub = MissionManager::MissionStartedAction.AddFree([&](int idx) { events.push_back(idx); });
        w.Build();
        w.driver.Step();
        EXPECT_EQ(w.button().gameObject().activeSelf(), c.buttonActive);
        EXPECT_EQ(w.compass().activeSelf(), c.compassActive);
        w.driver.StepSeconds(10);
        MissionManager::MissionStartedAction.RemoveById(sub);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(MissionWorld::Stored("Current Mission"), c.storedIndex);
        if (c.text) EXPECT_EQ(w.text(), c.text);
        // Three events occur in the last case only, the one that stores a progress for mission 30.
        if (c.events.size() == 3) EXPECT_EQ(w.progress(), "1 / 2") << "the third mission with its stored progress";
    }
}

// Ending the last of two missions stores index 2, the length of the list. A scene started with
// such an index hides the compass as well, as the "at the end" case above shows.
TEST(MissionChain, TheLastEndHidesOnlyTheMissionButton) {
    MissionWorld w({{.id = 1}, {.id = 2}});
    Preferences::SetInt("Current Mission", 1);
    w.Build();
    w.driver.Step();
    w.mission(1).CallMissionEnd();
    w.driver.StepSeconds(3);
    EXPECT_EQ(MissionWorld::Stored("Current Mission"), 2);
    EXPECT_FALSE(w.button().gameObject().activeSelf());
    EXPECT_TRUE(w.compass().activeSelf()) << "the compass stays until the next scene start";
}

// With nothing stored the index is 0, and the lookup searches for a mission whose id is 0. With
// ids 5 and 0 it finds the second one, although the first is the one running.
TEST(MissionChain, CurrentMissionByIdComparesTheIdsWithTheIndex) {
    struct Case {
        const char* name;
        int firstId, secondId;
        int found;  // list index of the mission found, -1: none
    };
    const Case cases[] = {
        {"ids equal to positions: the current mission", 0, 1, 0},
        {"another mission's id matches the index", 5, 0, 1},
        {"no id matches", 5, 6, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionWorld w({{.id = c.firstId}, {.id = c.secondId}});
        w.Build();
        w.driver.Step();
        engine::Ref<Mission> found = w.manager->GetCurrentMission();
        if (c.found < 0)
            EXPECT_FALSE(found);
        else
            EXPECT_TRUE(found.IsSameAs(engine::Ref<Mission>(&w.mission(c.found))));
    }
}

TEST(MissionProgressCount, PlacementsOfTheConnectedKindCountUntilTheMissionEnds) {
    MissionWorld w({{.id = 1, .text = "Build 2 Houses", .target = 2, .building = 1},
                    {.id = 2, .text = "Build a Tower", .target = 1, .building = 2}});
    w.Build();
    const auto house = std::make_shared<BuildingDataSO>("House", "", 10);
    const auto tower = std::make_shared<BuildingDataSO>("Tower", "", 20);
    // Left out of buildingKinds below, so the counter meets a building it has no number for.
    const auto unlisted = std::make_shared<BuildingDataSO>("Shed", "", 5);
    // Added before the first frame, so it is in place when the first mission starts.
    auto& counter = w.root->AddComponent<MissionProgressCounter>();
    counter.buildingKinds = {{1, house}, {2, tower}};
    w.driver.Step();

    Building::OnBuildingPlacedByPlayer.Raise(tower);
    Building::OnBuildingPlacedByPlayer.Raise(unlisted);
    Building::OnBuildingPlacedByPlayer.Raise(nullptr);
    EXPECT_EQ(MissionWorld::Stored("Current Progress 1"), -99) << "other kinds do not count";
    Building::OnBuildingPlacedByPlayer.Raise(house);
    EXPECT_EQ(MissionWorld::Stored("Current Progress 1"), 1);
    EXPECT_EQ(w.progress(), "1 / 2");
    EXPECT_FLOAT_EQ(w.slider().value(), 1);
    Building::OnBuildingPlacedByPlayer.Raise(house);
    EXPECT_EQ(MissionWorld::Stored("Current Progress 1"), 2);
    EXPECT_EQ(MissionWorld::Stored("Is Ended 1"), 1);
    EXPECT_EQ(w.text(), "Mission Complete");
    // A third house arrives while the completed display runs; the stored progress must stay at the
    // target of 2.
    Building::OnBuildingPlacedByPlayer.Raise(house);  // while the mission ends
    EXPECT_EQ(MissionWorld::Stored("Current Progress 1"), 2);

    w.driver.StepSeconds(3);
    EXPECT_EQ(MissionWorld::Stored("Current Mission"), 1);
    EXPECT_EQ(w.text(), "Build a Tower");
    EXPECT_EQ(w.progress(), "0 / 1");
    // The same house that counted before is now the wrong kind: counting follows the current
    // mission's building number, 2 for the tower.
    Building::OnBuildingPlacedByPlayer.Raise(house);
    EXPECT_EQ(MissionWorld::Stored("Current Progress 2"), -99);
    Building::OnBuildingPlacedByPlayer.Raise(tower);
    EXPECT_EQ(MissionWorld::Stored("Is Ended 2"), 1);
    // Time for the last mission's ending to finish; the index then passes the end of the list and
    // the button disappears.
    w.driver.StepSeconds(3);
    EXPECT_EQ(MissionWorld::Stored("Current Mission"), 2);
    EXPECT_FALSE(w.button().gameObject().activeSelf());
}
