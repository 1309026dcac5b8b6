/*
 * Runs level changes through a TransitionManager in simulated frames and checks what shows on
 * screen, when the scene is reloaded and when the completion event is raised. Each test builds its
 * own TransitionWorld, which loads scene 1 once and sets up the manager. A reload shows in two
 * ways: the build count for scene 1 rises, and a Ref to the old marker turns empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Guard.h"
#include "engine/ui/Image.h"
#include "game/Scripts/UI/TransitionManager.h"
#include "tests/game/PopupTestSupport.h"

using engine::Ref;
using flowtest::UiWorld;

namespace {

// A power of two is exact in a float, so a bound such as 4 * kFrame = 0.0625 s carries no rounding
// error.
constexpr float kFrame = 1.f / 64.f;

// The persistent transition object with its mask and loading text, and a game scene with one marker object.
struct TransitionWorld : UiWorld {
    std::shared_ptr<flowtest::CodeScenes> scenes = flowtest::CodeScenes::Install();
    Ref<TransitionManager> manager;
    Ref<engine::RectTransform> mask;
    Ref<engine::Text> text;
    int completions = 0;
    int completionSub = 0;
    // Neither the covered scale (30) nor the uncovered one (0), so a check against 30 cannot pass
    // unless the handler ran.
    float maskScaleAtCompletion = -1;

    // The builders must be in place before the load. This first load of scene 1 counts as a build,
    // so the tests start from builds[1] == 1.
    TransitionWorld() {
        scenes->builders[0] = [](engine::Scene&) {};
        scenes->builders[1] = [](engine::Scene&) { engine::CreateGameObject("Marker"); };
        engine::SceneManager::LoadSceneNow(1);
        manager = MakeTransition("Transition");
        completionSub = TransitionManager::OnLevelTransitionComplete.AddFree([this] {
            ++completions;
            maskScaleAtCompletion = mask->transform().localScale.x;
        });
        driver.Step();
    }
    // The handler captures this; left on the static event, it would be called on a dead world by a
    // later test.
    ~TransitionWorld() { TransitionManager::OnLevelTransitionComplete.RemoveById(completionSub); }

    Ref<TransitionManager> MakeTransition(const std::string& name) {
        engine::CreationBatch batch;
        engine::Canvas& canvas = MakeCanvas(name, 100);
        engine::RectTransform& m = Element(name + "Mask", canvas);
        m.gameObject().AddComponent<engine::Image>();
        m.transform().localScale = {0, 0, 0};
        m.gameObject().SetActive(false);
        engine::Text& t = Label(name + "Text", canvas, "LOADING...");
        t.gameObject().SetActive(false);
        auto& tm = canvas.gameObject().AddComponent<TransitionManager>();
        tm.maskImage = m;
        tm.loadingText = t;
        // A second call leaves these two alone, so MaskScale and TextScale keep reading the first
        // manager's objects.
        if (!mask) {
            mask = m;
            text = t;
        }
        return Ref<TransitionManager>(tm);
    }
    Ref<engine::GameObject> Marker() const {
        engine::GameObject* go = engine::SceneManager::GetActiveScene().FindObject("Marker");
        return go ? Ref<engine::GameObject>(go) : Ref<engine::GameObject>();
    }
    float MaskScale() const { return mask->transform().localScale.x; }
    float TextScale() const { return text->transform().localScale.x; }
};

}  // namespace

TEST(Transition, CoversLoadsOnceCoveredThenUncovers) {
    TransitionWorld w;
    const Ref<engine::GameObject> before = w.Marker();
    ASSERT_TRUE(before);
    w.manager->ChangeLevel(SCENE_NUM::GAME_SCENE);
    EXPECT_TRUE(w.mask->gameObject().activeSelf());
    EXPECT_TRUE(w.text->gameObject().activeSelf());
    EXPECT_EQ(w.TextScale(), 0);

    const float textIn = w.StepUntil([&] { return w.TextScale() == 1; });
    EXPECT_NEAR(textIn, 0.2f, kFrame);
    EXPECT_LT(w.MaskScale(), 30);
    // StepUntil returns the seconds it took, so the two waits add up to the time since
    // ChangeLevel: about 0.2 s for the text, then about 0.3 s more until the mask is full.
    const float covered = textIn + w.StepUntil([&] { return w.MaskScale() == 30; });
    EXPECT_NEAR(covered, 0.5f, kFrame);
    EXPECT_TRUE(before) << "nothing is loaded before the screen is covered";
    EXPECT_EQ(w.scenes->builds[1], 1);

    const float loaded = w.StepUntil([&] { return !before; });
    EXPECT_GT(loaded, 0);
    EXPECT_LE(loaded, 4 * kFrame) << "the load takes a few frames";
    EXPECT_TRUE(w.Marker()) << "the game scene came again";
    EXPECT_EQ(w.scenes->builds[1], 2);
    w.driver.Step();
    EXPECT_EQ(w.completions, 1);
    EXPECT_EQ(w.maskScaleAtCompletion, 30) << "raised before the mask starts to shrink";
    EXPECT_TRUE(w.manager) << "the manager survives the load";
    EXPECT_TRUE(w.manager->IsTransitioning());

    const float uncovered = w.StepUntil([&] { return !w.mask->gameObject().activeSelf(); });
    // The step taken after the load may already belong to the uncovering, so this measure may be
    // off by one frame more.
    EXPECT_NEAR(uncovered, 0.5f, 2 * kFrame);
    EXPECT_EQ(w.MaskScale(), 0);
    EXPECT_EQ(w.TextScale(), 0);
    EXPECT_FALSE(w.text->gameObject().activeSelf());
    EXPECT_FALSE(w.manager->IsTransitioning());
    EXPECT_EQ(w.completions, 1);
    EXPECT_EQ(engine::FaultCount(), 0);
}

TEST(Transition, ACallWhileATransitionRunsIsIgnored) {
    struct Case {
        const char* name;
        float secondCallAfter;  // seconds after the first call
    };
    // The cover ends near 0.5 s, the load takes at most 4 frames (0.0625 s) and the uncovering
    // about 0.5 s more, so 0.3, 0.52 and 0.8 s each fall in a different phase.
    const Case cases[] = {
        {"a double tap", 0},
        {"while covering", 0.3f},
        {"while loading", 0.52f},
        {"while uncovering", 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransitionWorld w;
        w.manager->ChangeLevel(SCENE_NUM::GAME_SCENE);
        w.driver.StepSeconds(c.secondCallAfter);
        w.manager->ChangeLevel(SCENE_NUM::GAME_SCENE);
        w.driver.StepSeconds(3);
        EXPECT_EQ(w.scenes->builds[1], 2) << "one reload";
        EXPECT_EQ(w.completions, 1);
        EXPECT_FALSE(w.mask->gameObject().activeSelf());
        EXPECT_EQ(w.MaskScale(), 0);
    }
}

TEST(Transition, ANewTransitionRunsOnceThePreviousOneHasEnded) {
    TransitionWorld w;
    w.manager->ChangeLevel(SCENE_NUM::GAME_SCENE);
    // Two seconds outlast a whole run of about 1.1 s. With the fixture's own load, two full runs
    // make 1 + 2 = 3 builds.
    w.driver.StepSeconds(2);
    w.manager->ChangeLevel(SCENE_NUM::GAME_SCENE);
    w.driver.StepSeconds(2);
    EXPECT_EQ(w.scenes->builds[1], 3);
    EXPECT_EQ(w.completions, 2);
}

TEST(Transition, ALaterManagerRemovesItsOwnObject) {
    TransitionWorld w;
    const Ref<TransitionManager> second = w.MakeTransition("Second");
    const Ref<engine::GameObject> secondObject(&second->gameObject());
    w.driver.Step();
    EXPECT_FALSE(secondObject);
    EXPECT_TRUE(TransitionManager::instance.IsSameAs(w.manager));
    EXPECT_EQ(w.manager->gameObject().scene(), &engine::SceneManager::PersistentScene());
}
