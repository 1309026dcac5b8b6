/*
 * Checks the popup that shows a level's result: which rows and title a ranking gives, when the
 * rows and the restart button pop in, what a restart press does, and how the end of the timer
 * opens it. ResultWorld loads real kingdoms from a scene file it writes itself, then builds the
 * popup by hand and hangs it on a GameSceneUiController. Most tests call SetKingdoms first, which
 * fills the rows, then SetView, which starts the timed display, and then step the frame driver and
 * read scales and alpha. The last test leaves both calls to LevelController and checks only what
 * comes out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/content/Content.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/Scripts/Gameplay/Buildings/Castle.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/LevelController.h"
#include "game/Scripts/UI/GameSceneUiController.h"
#include "game/Scripts/UI/Popup/LevelOverPopup.h"
#include "game/Scripts/UI/TransitionManager.h"
#include "tests/game/PopupTestSupport.h"

using engine::Ref;
using flowtest::UiWorld;

namespace {

// 1/64 is exact in binary, so a frame count times kFrame carries no rounding error: frame 32 is
// exactly 0.5 s. The time tolerances below are small multiples of it.
constexpr float kFrame = 1.f / 64.f;
// Indexed by kingdom number without a bounds check, so a ResultWorld can hold at most six
// kingdoms.
const char* const kNames[] = {"Blue", "Red", "Yellow", "Green", "Purple", "Orange"};
// Runs parallel to kNames. The kingdoms share one castle sprite, so these colours are what tells a
// row's castle from another's.
const engine::Color kColours[] = {{0.2f, 0.4f, 1, 1},    {1, 0.3f, 0.3f, 1},    {1, 0.85f, 0.2f, 1},
                                  {0.3f, 0.8f, 0.3f, 1}, {0.6f, 0.3f, 0.8f, 1}, {1, 0.6f, 0.2f, 1}};

// Kingdoms with their castles as a level file gives them (the first is the player's), and the result popup with
// its rows, title and restart button under the game scene's UI controller.
struct ResultWorld : UiWorld {
    // Position i here is the kingdom index that Ranking and the test tables use; 0 is the
    // player's.
    std::vector<Ref<Kingdom>> kingdoms;
    std::shared_ptr<engine::Sprite> castleSprite = engine::Sprite::CreateSolid(8, 8, {1, 1, 1, 1}, "castle");
    // Separate objects for win and lost, since the tests compare sprite pointers to see which one
    // the title got.
    std::shared_ptr<engine::Sprite> win = engine::Sprite::CreateSolid(2, 2, {1, 0.8f, 0, 1}, "win");
    std::shared_ptr<engine::Sprite> lost = engine::Sprite::CreateSolid(2, 2, {0.4f, 0.4f, 0.4f, 1}, "lost");
    LevelOverPopup* popup = nullptr;
    Ref<engine::RectTransform> titleRect;

    // `rows` may be smaller or larger than `kingdomCount`; the tests use both to see rows left
    // over and kingdoms left out.
    ResultWorld(int kingdomCount, int rows) {
        LoadKingdoms(kingdomCount);
        MakeUiManager();
        engine::Canvas& canvas = MakeCanvas("Canvas");
        popup = &flowtest::MakePopup<LevelOverPopup>(canvas, "Result", true);
        for (int i = 0; i < rows; ++i) {
            engine::RectTransform& row = Element("Row" + std::to_string(i), *popup->bg, {800, 150});
            // Rows start switched off, so an active row later proves that SetKingdoms turned it
            // on.
            row.gameObject().SetActive(false);
            KingdomScoreHolder holder;
            holder.resultHolder = Ref<engine::Transform>(row.transform());
            holder.castleImg = Element("Castle", row).gameObject().AddComponent<engine::Image>();
            popup->kingdomScoreHolders.push_back(holder);
        }
        popup->titleImage = Element("Title", *popup->bg).gameObject().AddComponent<engine::Image>();
        engine::Text& title = Label("TitleText", *popup->bg, "TITLE");
        titleRect = title.GetComponent<engine::RectTransform>();
        // This is the height a win is expected to have. A loss is expected at 0.25, so the two
        // outcomes can be told apart.
        titleRect->anchorMin = {0, 0.5f};
        popup->titleText = title;
        popup->winTitleImage = win;
        popup->lostTitleImage = lost;
        engine::RectTransform& restart = Element("Restart", *popup->bg, {300, 120});
        // The button must start at scale zero: the tests take the first frame with RestartScale()
        // above 0 as the start of its pop.
        restart.transform().localScale = {0, 0, 0};
        restart.gameObject().AddComponent<engine::Image>();
        popup->restartButton = restart.gameObject().AddComponent<engine::Button>();
        auto& controller = canvas.gameObject().AddComponent<GameSceneUiController>();
        // The timer test relies on this link: there the popup is opened through the controller,
        // not by a direct call.
        controller.levelOverPopup = Ref<LevelOverPopup>(popup);
    }

    // The random directory name keeps test processes that run at the same time from overwriting
    // each other's level file.
    void LoadKingdoms(int count) {
        std::random_device rd;
        const auto dir = std::filesystem::temp_directory_path() / ("level-over-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        std::string objects;
        for (int i = 0; i < count; ++i) {
            const std::string n = kNames[i];
            if (i) objects += ",";
            // Each pass writes two objects. For i = 0 they are "Blue" with id "kBlue" and
            // "BlueCastle" with id "cBlue"; the kingdom's "@cBlue#Castle" names the Castle
            // component on the second object, which comes later in the list. The castle in turn
            // points at the SpriteRenderer beside it.
            objects += R"({"name": ")" + n + R"(", "id": "k)" + n + R"(", "components": [{"type": "Kingdom",
                "settings": {"displayName": ")" +
                       n + R"(", "isPlayerKingdom": )" + (i == 0 ? "true" : "false") + R"(, "castle": "@c)" + n +
                       R"(#Castle"}}]},
                {"name": ")" +
                       n + R"(Castle", "id": "c)" + n + R"(", "components": [{"type": "SpriteRenderer"},
                {"type": "Castle", "settings": {"castleSprite": "@c)" +
                       n + R"(#SpriteRenderer"}}]})";
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement. A
        // named stream still open here could leave the next line reading an incomplete file.
        std::ofstream(dir / "level.json") << R"({"objects": [)" + objects + "]}";
        engine::Content::LoadSceneFile((dir / "level.json").string(), engine::SceneManager::GetActiveScene());
        std::filesystem::remove_all(dir);
        for (int i = 0; i < count; ++i) {
            // Looking the kingdoms up by name in counting order keeps kingdoms[i] in step with
            // kNames[i] and kColours[i].
            engine::GameObject* k = engine::SceneManager::GetActiveScene().FindObject(kNames[i]);
            kingdoms.push_back(k->GetComponent<Kingdom>());
            // The level text gives the renderer no sprite or colour, so both are set here, before
            // a test calls SetKingdoms and expects to find them in the rows.
            engine::SpriteRenderer& r = *kingdoms.back()->Castle()->CastleSprite();
            r.sprite = castleSprite;
            r.color = kColours[i];
        }
    }
    // The ranking with the kingdoms in the given order (the counts are not shown).
    KingdomRanking Ranking(const std::vector<int>& order) const {
        // The counts follow the kingdom index, not the place: order {2, 0, 1, 3} gives 8, 10, 9,
        // 7. They are deliberately no sorted list, so a popup that sorted again would fail the row
        // checks.
        KingdomRanking r;
        for (int i : order) r.emplace_back(kingdoms[static_cast<std::size_t>(i)], 10 - i);
        return r;
    }
    const KingdomScoreHolder& Row(std::size_t i) const { return popup->kingdomScoreHolders[i]; }
    // Only x is read; it stands for the whole scale.
    float RowScale(std::size_t i) const { return Row(i).resultHolder->localScale.x; }
    float RestartScale() const { return popup->restartButton->transform().localScale.x; }
};

}  // namespace

// In the third case six kingdoms compete for four rows, so the rows hold 5, 4, 3 and 2. The
// player's kingdom comes last and gets no row, yet the title still has to report the loss.
TEST(ResultRows, ShowOneRowPerRankedKingdomWithItsCastleAndTheTitle) {
    struct Case {
        const char* name;
        int kingdoms, rows;
        std::vector<int> order;  // kingdom indices, best first; 0 is the player's
        int shown;
        const char* title;
        bool won;
    };
    const Case cases[] = {
        {"two kingdoms, four rows, the player first", 2, 4, {0, 1}, 2, "YOU WIN!", true},
        {"the player second", 4, 4, {2, 0, 1, 3}, 4, "YOU LOSE!", false},
        {"more kingdoms than rows: the best ones", 6, 4, {5, 4, 3, 2, 1, 0}, 4, "YOU LOSE!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultWorld w(c.kingdoms, c.rows);
        w.popup->SetKingdoms(w.Ranking(c.order));
        for (std::size_t i = 0; i < static_cast<std::size_t>(c.rows); ++i) {
            SCOPED_TRACE(i);
            const bool shown = i < static_cast<std::size_t>(c.shown);
            EXPECT_EQ(w.Row(i).resultHolder->gameObject().activeSelf(), shown);
            // Stops before `order` is indexed: the first case has four rows but two entries, so
            // order[2] would read past the end.
            if (!shown) continue;
            EXPECT_EQ(w.RowScale(i), 0) << "shown rows wait at scale zero to pop in";
            EXPECT_EQ(w.Row(i).castleImg->sprite, w.castleSprite);
            EXPECT_EQ(w.Row(i).castleImg->color, kColours[c.order[i]]) << "the castle as the board shows it";
        }
        EXPECT_EQ(w.popup->titleText->text, c.title);
        EXPECT_EQ(w.popup->titleImage->sprite, c.won ? w.win : w.lost);
        EXPECT_EQ(w.titleRect->anchorMin, c.won ? engine::Vector2(0, 0.5f) : engine::Vector2(0, 0.25f));
        EXPECT_TRUE(w.problems.empty());
    }
}

// The constructor gives the title image no sprite, so a null sprite afterwards shows that neither
// the win nor the lost picture was set.
TEST(ResultRows, AnEmptyRankingHidesEveryRowAndLeavesTheTitle) {
    ResultWorld w(2, 3);
    w.popup->SetKingdoms({});
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(w.Row(i).resultHolder->gameObject().activeSelf());
    EXPECT_EQ(w.popup->titleText->text, "TITLE");
    EXPECT_EQ(w.popup->titleImage->sprite, nullptr);
    EXPECT_EQ(w.titleRect->anchorMin, engine::Vector2(0, 0.5f));
    // The display then only waits half a second before the restart button pops in.
    w.popup->SetView(true, 0.2f, 0.3f, 1.0f);
    const float restart = w.StepUntil([&] { return w.RestartScale() > 0; });
    // The half second before the first row and the half second before the button remain; with no
    // rows, no 0.15 s steps come between them.
    EXPECT_NEAR(restart, 0.5f + 0.5f, 2 * kFrame);
}

TEST(ResultDisplay, RowsPopOneAfterTheOtherThenTheRestartButton) {
    ResultWorld w(3, 4);
    w.popup->SetKingdoms(w.Ranking({1, 0, 2}));
    w.popup->SetView(true, 0.2f, 0.3f, 1.0f);
    // -1 means "has not popped yet", and it is also the final value expected for the hidden fourth
    // row.
    std::vector<float> popStart(4, -1);
    float restartStart = -1;
    // 160 frames are 2.5 s. The button is due at about 1.45 s, which leaves it a second to reach
    // full scale for the last checks.
    for (int frame = 1; frame <= 160; ++frame) {
        w.driver.Step();
        const float t = static_cast<float>(frame) * kFrame;
        for (std::size_t i = 0; i < 4; ++i)
            if (popStart[i] < 0 && w.Row(i).resultHolder->gameObject().activeSelf() && w.RowScale(i) > 0)
                popStart[i] = t;
        if (restartStart < 0 && w.RestartScale() > 0) restartStart = t;
    }
    EXPECT_NEAR(popStart[0], 0.5f, 2 * kFrame);
    EXPECT_NEAR(popStart[1], 0.65f, 2 * kFrame);
    EXPECT_NEAR(popStart[2], 0.8f, 2 * kFrame);
    EXPECT_EQ(popStart[3], -1) << "the hidden row costs no wait and never pops";
    // Each wait ends on a frame boundary, so the button comes a frame or two late at this frame rate.
    EXPECT_NEAR(restartStart, 0.5f + 0.15f * 3 + 0.5f, 3 * kFrame);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(w.RowScale(i), 1, 1e-4f);
    EXPECT_NEAR(w.RestartScale(), 1, 1e-4f);
}

TEST(ResultRestart, APressClosesThePopupAndADoubleTapReloadsOnce) {
    ResultWorld w(2, 2);
    auto scenes = flowtest::CodeScenes::Install();
    scenes->builders[0] = [](engine::Scene&) {};
    scenes->builders[1] = [](engine::Scene&) {};
    {
        // The inner braces end the batch only after maskImage and loadingText are set on the new
        // TransitionManager.
        engine::CreationBatch batch;
        engine::Canvas& canvas = UiWorld::MakeCanvas("Transition", 100);
        engine::RectTransform& mask = UiWorld::Element("Mask", canvas);
        mask.transform().localScale = {0, 0, 0};
        auto& tm = canvas.gameObject().AddComponent<TransitionManager>();
        tm.maskImage = mask;
        tm.loadingText = UiWorld::Label("Loading", canvas);
    }
    w.popup->SetKingdoms(w.Ranking({0, 1}));
    w.popup->SetView(true, 0.2f, 0.3f, 1.0f);
    // 0.6 s falls between the first row's start at 0.5 s and the second's at 0.65 s, so the press
    // interrupts a running display.
    w.driver.StepSeconds(0.6f);  // the rows are still popping
    // Taken before the press because w.popup is a plain pointer, which cannot tell whether the
    // reload has already destroyed the popup.
    const Ref<engine::CanvasGroup> group = w.popup->canvasGroup;
    w.popup->RestartButtonClicked();
    // Two frames are about 0.03 s, far less than the 0.4 s the popup needs to fade, so the second
    // press still finds it there.
    w.driver.Step(2);
    w.popup->RestartButtonClicked();
    // The popup stops counting as an overlay at once, while its picture is still fading.
    EXPECT_FALSE(UiManager::GetInstance()->IsOverlayUiActive());
    const float hidden = w.StepUntil([&] { return !group || group->alpha == 0; });
    EXPECT_GT(hidden, 0.4f) << "the popup closes behind the growing mask";
    w.driver.StepSeconds(2);
    EXPECT_EQ(scenes->builds[1], 1) << "one reload for two presses";
    EXPECT_EQ(engine::FaultCount(), 0);
}

TEST(ResultAtLevelEnd, TheTimerOpensThePopupOnceWithTheRankingAlsoWhenTheControllerComesLate) {
    ResultWorld w(3, 4);
    // The UI controller is not there yet on the first time-up frame.
    const Ref<GameSceneUiController> controller =
        w.popup->transform().root().gameObject().GetComponent<GameSceneUiController>();
    // A disabled controller stands in for one that has not arrived; the level's frames run against
    // it until it is enabled again.
    controller->SetEnabled(false);
    auto& level = engine::CreateGameObject("Level").AddComponent<LevelController>();
    level.levelDuration = 0;
    for (const auto& k : w.kingdoms) level.kingdoms.push_back(k);
    // The capture spans the frames before and after the controller appears, so a ranking printed
    // again on a retry would show up as extra text.
    testing::internal::CaptureStdout();
    w.driver.Step(3);
    EXPECT_EQ(w.popup->canvasGroup->alpha, 0);
    controller->SetEnabled(true);
    w.driver.Step(3);
    const std::string out = testing::internal::GetCapturedStdout();
    // No kingdom owns a cell: the listed order stands, the player's kingdom first.
    EXPECT_EQ(out, "Ranking:\n  1. Blue 0 cells\n  2. Red 0 cells\n  3. Yellow 0 cells\nYOU WIN!\n");
    EXPECT_EQ(w.popup->canvasGroup->alpha, 1);
    EXPECT_EQ(w.popup->titleText->text, "YOU WIN!");
    EXPECT_EQ(UiManager::GetInstance()->OverlayStack().size(), 1u) << "opened once";
    EXPECT_TRUE(w.Row(2).resultHolder->gameObject().activeSelf());
    EXPECT_FALSE(w.Row(3).resultHolder->gameObject().activeSelf());
    // 64 further time-up frames must not put a second popup on the stack.
    w.driver.StepSeconds(1);
    EXPECT_EQ(UiManager::GetInstance()->OverlayStack().size(), 1u);
}
