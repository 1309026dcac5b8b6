/*
 * Checks that the UiManager stays single, keeps the stack of open overlays, hands out the current
 * UI controller and passes coin refreshes on to the counter text. Controllers attach in their
 * first frame, so the tests create objects, step the driver and only then ask the manager. The
 * coin tests use a CounterWorld, where a GameManager holds the balance and the top bar is built
 * separately, before or after the first frame. Calls that should have no effect are also checked
 * to leave the problem list empty, and in several tests the fault count at 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/render/Sprite.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/UI/GameSceneUiController.h"
#include "game/Scripts/UI/IOverlayUI.h"
#include "game/Scripts/UI/UiController.h"
#include "game/Scripts/UI/UiManager.h"
#include "tests/game/PopupTestSupport.h"
#include "tests/game/SaveLoadTestSupport.h"

using engine::Ref;
using flowtest::UiWorld;

namespace {

// An overlay that only needs to be told apart.
class Overlay : public engine::Component, public IOverlayUI {
public:
    void OnUIEnabled() override {}
    void OnUIDisabled() override {}
};

// Tells through its count whether OnStart ran. A controller whose first frame finds no manager
// stays at 0, and one that attaches reaches 1.
class CountingController : public UiController {
public:
    int starts = 0;

protected:
    void OnStart() override { ++starts; }
};

// A game scene's top bar: the counter with its placeholder text, under the scene's UI controller.
struct CounterWorld : UiWorld {
    TempDataDir data;
    Ref<UiManager> manager;
    Ref<GameManager> game;
    Ref<engine::Text> counter;
    Ref<GameSceneUiController> controller;

    explicit CounterWorld(std::int32_t coins = 1234) {
        manager = MakeUiManager();
        // The batch lives until the constructor ends, so the coin amount is set while it is still
        // open. The UI manager is made before it and is not part of it.
        engine::CreationBatch batch;
        auto& gm = engine::CreateGameObject("GameManager").AddComponent<GameManager>();
        gm.InitialCoinAmountForDebug = coins;
        game = gm;
    }
    // Kept out of the constructor so that a test can run frames before a counter exists, or build
    // a second bar after destroying the first. Calling it again points counter and controller to
    // the new objects. The text stays "0000" until the controller's first frame.
    void BuildTopBar() {
        engine::Canvas& canvas = MakeCanvas("Canvas");
        counter = Label("CoinText", canvas, "0000");
        auto& c = canvas.gameObject().AddComponent<GameSceneUiController>();
        c.coinText = counter;
        controller = c;
    }
    float Scale() const { return counter->transform().localScale.x; }
};

}  // namespace

TEST(UiManagerRegistration, LaterManagerRemovesItsWholeObject) {
    UiWorld w;
    Ref<UiManager> first = UiWorld::MakeUiManager("First");
    Overlay& overlay = engine::CreateGameObject("Overlay").AddComponent<Overlay>();
    first->OnOverlayUiEnabled(Ref<IOverlayUI>(&overlay));
    auto& controller = engine::CreateGameObject("Controller").AddComponent<UiController>();
    w.driver.Step();
    ASSERT_TRUE(first->GetUiController().IsSameAs(Ref<UiController>(controller)));

    Ref<UiManager> second = UiWorld::MakeUiManager("Second");
    engine::GameObject* secondObject = &second->gameObject();
    // The Ref has to be taken while the second manager is still alive, as it is the only way to
    // ask after the step whether the object is gone.
    Ref<engine::GameObject> secondGo(secondObject);
    w.driver.Step();
    EXPECT_FALSE(secondGo) << "the duplicate's whole object goes";
    EXPECT_TRUE(UiManager::GetInstance().IsSameAs(first));
    EXPECT_EQ(first->OverlayStack().size(), 1u);
    EXPECT_TRUE(first->GetUiController().IsSameAs(Ref<UiController>(controller)));
    EXPECT_EQ(first->gameObject().scene(), &engine::SceneManager::PersistentScene());
}

TEST(UiManagerOverlays, ClosingPopsOnlyTheOverlayOnTop) {
    enum Op { OpenA, OpenB, CloseA, CloseB };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<char> stack;  // bottom first
    };
    // Rows two to four extend one sequence. With A and B open, closing A is ignored because B is
    // on top; closing B leaves A; closing A again then empties the stack. An ignored closing is
    // not remembered, so it has to be repeated.
    const Case cases[] = {
        {"closing with nothing open changes nothing", {CloseA}, {}},
        {"closing the one below the top changes nothing", {OpenA, OpenB, CloseA}, {'A', 'B'}},
        {"then closing the top leaves the one below", {OpenA, OpenB, CloseA, CloseB}, {'A'}},
        {"and closing that empties the stack", {OpenA, OpenB, CloseA, CloseB, CloseA}, {}},
        {"one popup opened twice stands twice", {OpenA, OpenA}, {'A', 'A'}},
        {"each closing removes one while on top", {OpenA, OpenA, CloseA}, {'A'}},
        {"two closings remove both", {OpenA, OpenA, CloseA, CloseA}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiWorld w;
        Ref<UiManager> m = UiWorld::MakeUiManager();
        Overlay& a = engine::CreateGameObject("A").AddComponent<Overlay>();
        Overlay& b = engine::CreateGameObject("B").AddComponent<Overlay>();
        const Ref<IOverlayUI> refA(&a), refB(&b);
        for (Op op : c.ops) {
            switch (op) {
                case OpenA: m->OnOverlayUiEnabled(refA); break;
                case OpenB: m->OnOverlayUiEnabled(refB); break;
                case CloseA: m->OnOverlayUiDisabled(refA); break;
                case CloseB: m->OnOverlayUiDisabled(refB); break;
            }
        }
        std::vector<char> names;
        // Turns the entries into letters by identity, bottom first. An entry that is neither
        // overlay becomes '?' and so fails the comparison instead of being skipped.
        for (const Ref<IOverlayUI>& e : m->OverlayStack()) names.push_back(e == refA ? 'A' : e == refB ? 'B' : '?');
        EXPECT_EQ(names, c.stack);
        EXPECT_EQ(m->IsOverlayUiActive(), !c.stack.empty());
        EXPECT_TRUE(w.problems.empty());
    }
}

TEST(UiManagerOverlays, EntryOfADestroyedPopupStaysAndStillMatchesNothingElse) {
    UiWorld w;
    Ref<UiManager> m = UiWorld::MakeUiManager();
    Overlay& a = engine::CreateGameObject("A").AddComponent<Overlay>();
    const Ref<IOverlayUI> refA(&a);
    m->OnOverlayUiEnabled(refA);
    engine::DestroyImmediate(a.gameObject());
    Overlay& b = engine::CreateGameObject("B").AddComponent<Overlay>();
    // B is created after A was destroyed, and closing it must not match the dead entry on top.
    // Only the Ref taken from A while it was alive removes that entry.
    m->OnOverlayUiDisabled(Ref<IOverlayUI>(&b));
    EXPECT_EQ(m->OverlayStack().size(), 1u);
    m->OnOverlayUiDisabled(refA);
    EXPECT_FALSE(m->IsOverlayUiActive()) << "identity holds after destruction";
}

TEST(UiManagerControllers, OnlyALiveGameSceneControllerIsHandedOut) {
    UiWorld w;
    Ref<UiManager> m = UiWorld::MakeUiManager();

    // A controller whose first frame comes before any manager never attaches.
    {
        // The early controller has to live through its first frame without a manager, so the one
        // made above is cleared away first. The manager made afterwards is stored in m, which the
        // rest of the test uses.
        engine::Application::ResetAll();
        engine::SceneManager::CreateEmptyScene();
        auto& early = engine::CreateGameObject("Early").AddComponent<CountingController>();
        w.driver.Step();
        EXPECT_EQ(early.starts, 0);
        m = UiWorld::MakeUiManager();
        w.driver.Step();
        EXPECT_FALSE(m->GetUiController()) << "it does not attach later either";
    }

    auto& plain = engine::CreateGameObject("Plain").AddComponent<CountingController>();
    w.driver.Step();
    EXPECT_EQ(plain.starts, 1);
    EXPECT_TRUE(m->GetUiController().IsSameAs(Ref<UiController>(plain)));
    EXPECT_FALSE(m->GetGameSceneUiController()) << "a plain controller is no game-scene controller";
    m->UpdateTopHudCoins(true);  // does nothing, reports nothing

    // This controller attaches while the plain one is still alive and takes its place as the
    // current one.
    auto& game = engine::CreateGameObject("Game").AddComponent<GameSceneUiController>();
    w.driver.Step();
    EXPECT_TRUE(m->GetGameSceneUiController().IsSameAs(Ref<GameSceneUiController>(game)));
    engine::DestroyImmediate(game.gameObject());
    EXPECT_FALSE(m->GetGameSceneUiController()) << "destroyed with its scene";
    m->UpdateTopHudCoins(false);
    EXPECT_TRUE(w.problems.empty());
    EXPECT_EQ(engine::FaultCount(), 0);
}

TEST(UiManagerIcons, OnlyCoinsHaveAnIcon) {
    UiWorld w;
    Ref<UiManager> m = UiWorld::MakeUiManager();
    m->coinIcon = engine::Sprite::CreateSolid(4, 4, {1, 1, 0, 1}, "coin");
    EXPECT_EQ(m->GetFlyObjectIcon(FlyObjectType::Coins), m->coinIcon);
    // The cast gives a value other than Coins, for which the result must be null and not the coin
    // icon.
    EXPECT_EQ(m->GetFlyObjectIcon(static_cast<FlyObjectType>(1)), nullptr);
}

TEST(CoinCounter, FlashesAndShowsTheBalanceAtOnce) {
    struct Case {
        const char* name;
        bool increased;
        engine::Color flash;
    };
    const Case cases[] = {
        {"a gain flashes green", true, {0, 1, 0, 1}},
        {"a loss flashes red", false, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CounterWorld w(25000);
        w.BuildTopBar();
        w.driver.Step();
        w.driver.StepSeconds(0.5f);  // the refresh at attach has played out
        ASSERT_EQ(w.counter->color, engine::Color(1, 1, 1, 1));

        // The balance does not change here, so the flash colour follows the argument alone and the
        // text is "25k" in both rows.
        UiManager::GetInstance()->UpdateTopHudCoins(c.increased);
        EXPECT_EQ(w.counter->text, "25k") << "the text is set before the punch plays";
        EXPECT_EQ(w.counter->color, c.flash);
        float swing = 0;
        for (int i = 0; i < 15; ++i) {  // up to 0.234 s: the punch runs, the flash holds
            w.driver.Step();
            // Keeps the largest distance from the rest scale of 1 in either direction, since a
            // single frame could catch the punch as it passes through 1.
            swing = std::max(swing, std::abs(w.Scale() - 1));
            EXPECT_EQ(w.counter->color, c.flash);
        }
        EXPECT_GT(swing, 0.05f);
        // Seventeen frames are about 0.266 s, the first check beyond the 0.25 s effect. The scale
        // is compared exactly, so the punch has to end on 1 itself and not just near it.
        w.driver.Step(2);  // past 0.25 s
        EXPECT_EQ(w.Scale(), 1);
        EXPECT_EQ(w.counter->color, engine::Color(1, 1, 1, 1));
    }
}

TEST(CoinCounter, TwoRefreshesInAQuarterSecondEndAtRestWithTheLatestBalance) {
    CounterWorld w(500);
    w.BuildTopBar();
    w.driver.StepSeconds(0.5f);
    w.game->AddCoins(-100);
    w.driver.Step(5);
    // Only 5 frames, about 0.078 s, have passed, so the red flash and punch of the loss are still
    // running. The gain has to replace them: 500 - 100 + 250 gives "650" in green, and neither
    // effect may leave the scale or colour off at the end.
    w.game->AddCoins(250);
    EXPECT_EQ(w.counter->text, "650");
    EXPECT_EQ(w.counter->color, engine::Color(0, 1, 0, 1));
    w.driver.StepSeconds(0.5f);
    EXPECT_EQ(w.Scale(), 1);
    EXPECT_EQ(w.counter->color, engine::Color(1, 1, 1, 1));
}

TEST(CoinCounter, ControllerThatAttachesLaterShowsTheBalanceNotItsPlaceholder) {
    CounterWorld w(1234);
    w.driver.Step();  // the game manager's first frame: no controller yet, so its refresh does nothing
    w.BuildTopBar();
    EXPECT_EQ(w.counter->text, "0000");
    w.driver.Step();
    EXPECT_EQ(w.counter->text, "1,234");

    // A reloaded scene's new counter likewise.
    engine::DestroyImmediate(w.counter->transform().root().gameObject());
    // The destroyed root held both the counter and its controller, while the two managers live on.
    // The new controller must therefore fetch the balance itself in its first frame, as no coin
    // change comes to trigger a refresh.
    w.BuildTopBar();
    w.driver.Step();
    EXPECT_EQ(w.counter->text, "1,234");
    EXPECT_EQ(engine::FaultCount(), 0);
}

TEST(CoinCounter, RefreshBeforeAnyControllerDoesNothing) {
    CounterWorld w;
    w.driver.Step();
    UiManager::GetInstance()->UpdateTopHudCoins(true);
    // A change of balance refreshes the counter too, so this covers the indirect way to the
    // missing controller.
    w.game->AddCoins(5);
    EXPECT_TRUE(w.problems.empty());
    EXPECT_EQ(engine::FaultCount(), 0);
}
