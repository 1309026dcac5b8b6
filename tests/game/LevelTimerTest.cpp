/*
 * Checks the level timer from its label to the result: the text for a remaining time, the
 * countdown and its end event, the order of the ranking, and the opening of the result popup.
 * FormatTime, RankKingdoms and ResultTitle are called directly; the rest runs a LevelController on
 * a board, frame by frame. LevelFixture counts the static OnLevelEnd event and must unsubscribe
 * when it goes. Kingdoms have to be added before the time runs out, since the ranking is made
 * once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "engine/base/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/UI/GameSceneUiController.h"
#include "game/Scripts/UI/Popup/LevelOverPopup.h"
#include "game/Scripts/UI/UiManager.h"
#include "tests/game/GridBoardFixture.h"

using engine::Ref;

// Part seconds are cut off, not rounded: 59.5 gives "00:59" and 0.75 gives "00:00". Times below
// zero show as zero, and the minutes widen past two digits, as 6000 s shows.
TEST(LevelTimerLabel, MinutesAndSecondsZeroPadded) {
    struct Case {
        float remaining;
        const char* label;
    };
    const Case cases[] = {
        {120.f - 1.f / 64.f, "01:59"},
        {60.f, "01:00"},
        {59.5f, "00:59"},
        {0.75f, "00:00"},
        {0.f, "00:00"},
        {-0.3f, "00:00"},
        {5999.f, "99:59"},
        {6000.f, "100:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(LevelController::FormatTime(c.remaining), c.label) << c.remaining;
}

// The label's seconds come from a remainder worked out without the library's fmod; it must agree with fmod
// wherever the whole seconds change: next to every whole second of two hours, and at random times.
TEST(LevelTimerLabel, SecondsAgreeWithTheLibraryRemainderAtEveryBoundary) {
    // The test is written as !(t > 0) so that NaN becomes 0 along with the negative values.
    auto reference = [](float t) {
        if (!(t > 0)) t = 0;
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(std::floor(t / 60.f)),
                      static_cast<int>(std::floor(std::fmod(t, 60.f))));
        return std::string(text);
    };
    for (int second = 0; second <= 7200; ++second) {
        // Step 0 checks the whole second itself, then each step moves to the next representable
        // float on either side, where a remainder off by one bit would show the wrong second. At
        // second 0, `below` simply stays 0.
        float below = static_cast<float>(second), above = below;
        for (int step = 0; step < 16; ++step) {
            ASSERT_EQ(LevelController::FormatTime(below), reference(below)) << below;
            ASSERT_EQ(LevelController::FormatTime(above), reference(above)) << above;
            below = std::nextafter(below, 0.f);
            above = std::nextafter(above, 1e9f);
        }
    }
    // A fixed seed makes a failing time come up again on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> anyTime(0.f, 33554432.f);  // up to 2^25: past the exact range too
    for (int i = 0; i < 200000; ++i) {
        // Odd passes use the wide range. Even ones divide by 65536, which brings 2^25 down to 512
        // s, because a plain draw would hardly ever land on times of a few minutes.
        const float t = i % 2 ? anyTime(random) : anyTime(random) / 65536.f;
        ASSERT_EQ(LevelController::FormatTime(t), reference(t)) << t;
    }
}

namespace {
struct LevelFixture : BoardFixture {
    LevelController* level = nullptr;
    int levelEnds = 0;
    int sub = 0;
    LevelFixture() {
        level = &engine::CreateGameObject("Level").AddComponent<LevelController>();
        sub = LevelController::OnLevelEnd.AddFree([this] { ++levelEnds; });
    }
    // OnLevelEnd is static and outlives the fixture, and the handler holds `this`; left
    // subscribed, a later test's level end would write into a destroyed object.
    ~LevelFixture() { LevelController::OnLevelEnd.RemoveById(sub); }
    // The number of kingdoms already listed serves as the first cell coordinate, so the kingdom
    // must join the list after its cells are added. The second kingdom gets (1, 0), (1, 1) and so
    // on, and no two kingdoms share a cell.
    Kingdom& KingdomWithCells(const std::string& name, int cells, bool player = false) {
        Kingdom& k = AddKingdom(name, {1, 1, 1, 1}, player);
        for (int i = 0; i < cells; ++i) AddCell({static_cast<int>(level->kingdoms.size()), i}, &k);
        level->kingdoms.emplace_back(k);
        return k;
    }
};
}  // namespace

TEST(LevelTimer, CountsDownThenEndsEveryFrameAndRanksOnce) {
    LevelFixture f;
    f.level->levelDuration = 1;
    f.KingdomWithCells("Blue", 1, true);
    // One frame leaves 63/64 s, which already shows as "00:00". The 63 frames that follow bring
    // the time to exactly zero, as 1/64 has no rounding error.
    f.driver.Step();
    EXPECT_EQ(f.level->TimerLabel(), "00:00");
    f.driver.StepSeconds(1.f - 1.f / 64.f);  // the last subtraction reaches zero: that frame still counts
    EXPECT_EQ(f.level->TimeRemaining(), 0);
    EXPECT_FALSE(f.level->IsLevelOver());
    EXPECT_EQ(f.levelEnds, 0);
    testing::internal::CaptureStdout();
    f.driver.Step(3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(f.levelEnds, 3) << "raised on every time-up frame";
    EXPECT_TRUE(f.level->IsLevelOver());
    EXPECT_EQ(f.level->TimeRemaining(), 0);
    EXPECT_EQ(out, "Ranking:\n  1. Blue 1 cells\nYOU WIN!\n") << "the ranking is made once";
}

TEST(LevelTimer, ZeroOrNegativeDurationEndsOnTheFirstFrame) {
    for (float duration : {0.f, -5.f}) {
        // A new fixture per duration starts levelEnds at 0 again. Red is the only kingdom and so
        // ranks first, but it is not the player's, hence the loss.
        LevelFixture f;
        f.level->levelDuration = duration;
        f.KingdomWithCells("Red", 2);
        testing::internal::CaptureStdout();
        f.driver.Step();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(f.levelEnds, 1);
        EXPECT_TRUE(f.level->IsLevelOver());
        EXPECT_NE(out.find("YOU LOSE!"), std::string::npos);
    }
}

// B and E tie at 12 cells and keep their listed order, so the sort must be stable. The title
// depends on who is first: C is not the player's kingdom.
TEST(LevelRanking, MostCellsFirstAndTiesInListedOrder) {
    LevelFixture f;
    Kingdom& a = f.KingdomWithCells("A", 30);
    Kingdom& b = f.KingdomWithCells("B", 12, true);
    Kingdom& c = f.KingdomWithCells("C", 45);
    Kingdom& d = f.KingdomWithCells("D", 0);
    Kingdom& e = f.KingdomWithCells("E", 12);
    const KingdomRanking r = LevelController::RankKingdoms(f.level->kingdoms);
    ASSERT_EQ(r.size(), 5u);
    const std::vector<std::pair<Kingdom*, int>> expected = {{&c, 45}, {&a, 30}, {&b, 12}, {&e, 12}, {&d, 0}};
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].first.Get(), expected[i].first) << i;
        EXPECT_EQ(r[i].second, expected[i].second) << i;
    }
    EXPECT_EQ(LevelController::ResultTitle(r), "YOU LOSE!");
}

TEST(LevelRanking, PlayerFirstOnATieWhenListedFirst) {
    LevelFixture f;
    f.KingdomWithCells("Blue", 3, true);
    f.KingdomWithCells("Red", 3);
    EXPECT_EQ(LevelController::ResultTitle(LevelController::RankKingdoms(f.level->kingdoms)), "YOU WIN!");
}

TEST(LevelResultPopup, OpensOnceWhenTheSceneControllerIsThereRetryingUntilThen) {
    LevelFixture f;
    f.level->levelDuration = 0;
    f.KingdomWithCells("Blue", 2, true);
    testing::internal::CaptureStdout();
    f.driver.Step(3);  // time is up, but the game scene's interface is not there yet
    auto& managerObject = engine::CreateGameObject("UiManager");
    UiManager& manager = managerObject.AddComponent<UiManager>();
    EXPECT_FALSE(manager.IsOverlayUiActive());

    auto& popupObject = engine::CreateGameObject("LevelOverPopup");
    // The popup gets only a canvas group and a background, with no rows, title or button, so this
    // test covers the opening alone.
    auto& popup = popupObject.AddComponent<LevelOverPopup>();
    popup.canvasGroup = popupObject.AddComponent<engine::CanvasGroup>();
    popup.bg = engine::CreateGameObject("Bg", &popupObject.transform()).AddComponent<engine::RectTransform>();
    auto& controller = engine::CreateGameObject("GameSceneUi").AddComponent<GameSceneUiController>();
    controller.levelOverPopup = popup;
    f.driver.Step();  // the controller attaches itself on its first frame; the same frame's retry opens the popup
    ASSERT_EQ(manager.OverlayStack().size(), 1u);
    f.driver.Step(5);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager.OverlayStack().size(), 1u) << "opened once";
    // 3 + 1 + 5 frames: the event is raised on each of them, whether or not the popup could open.
    EXPECT_EQ(f.levelEnds, 9);
}
