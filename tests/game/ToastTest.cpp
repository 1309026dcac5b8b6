/*
 * Runs the toast manager at 64 frames a second and looks at whether its holder is shown, what it
 * says and how high it stands. The timeline test replays timed calls on a fresh ToastWorld and
 * compares at chosen frames; the scene test loads a scene twice and expects the first manager,
 * with its running toast, to survive. Both step the world once before the first toast.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Scripts/UI/ToastMessageManager.h"
#include "tests/game/PlacementFixture.h"

using engine::Ref;

namespace {

// NaN equals nothing, itself included, so this marker must be tested with isnan and not with ==.
constexpr float kAny = std::numeric_limits<float>::quiet_NaN();

struct ToastWorld {
    engine::FrameDriver driver{1.f / 64.f};
    Ref<ToastMessageManager> toast;
    ToastWorld() { toast = engine::Instantiate(ToastTemplate())->GetComponent<ToastMessageManager>(); }
    bool Shown() const { return toast->HolderRect()->gameObject().activeSelf(); }
    float Y() const { return toast->HolderRect()->anchoredPosition().y; }
    std::string Text() const { return toast->ToastMessageText()->text; }
};

// Rounds to the nearest frame, so times need not be multiples of 1/64 s: 0.1 s is 6.4 frames and
// gives 6.
int FrameOf(float seconds) { return static_cast<int>(std::lround(seconds * 64)); }

}  // namespace

TEST(ToastTimeline, SlidesUpThenHidesDurationAfterItsArrival) {
    struct Call {
        float at;
        const char* message;
        float duration;
    };
    struct Look {
        float at;
        bool shown;
        const char* text;  // null: any
        float y;           // NaN: any
    };
    // The last looks sit close to the two sides of the hide. In the second case B is called on
    // frame 8, arrives on 21 and hides 128 frames later on 149, so frame 148 still shows it and
    // 152 does not; A's own hide would have come on 141, which the look on 144 rules out.
    struct Case {
        const char* name;
        std::vector<Call> calls;
        std::vector<Look> looks;
    };
    // Frames of 1/64 s: a 0.2 s slide arrives on the 13th frame after the call (0.203 s).
    const Case cases[] = {
        {"one toast of 2 s",
         {{0, "A", 2}},
         {{0, true, "A", -450},
          {0.1f, true, "A", kAny},
          {0.25f, true, "A", 0},
          {2.1875f, true, "A", 0},
          {2.25f, false, nullptr, kAny}}},
        {"a second toast during the first slide restarts it and only its hide counts",
         {{0, "A", 2}, {0.125f, "B", 2}},
         {{0.125f, true, "B", -450},
          {0.25f, true, "B", kAny},
          {0.34375f, true, "B", 0},
          {2.25f, true, "B", 0},
          {2.3125f, true, "B", 0},
          {2.375f, false, nullptr, kAny}}},
        {"a second toast after the first arrived hides on its own time",
         {{0, "A", 2}, {1.25f, "B", 2}},
         {{1.25f, true, "B", -450}, {2.25f, true, "B", 0}, {3.4375f, true, "B", 0}, {3.5f, false, nullptr, kAny}}},
        {"duration 0 hides right after the arrival",
         {{0, "A", 0}},
         {{0.1875f, true, "A", kAny}, {0.25f, false, nullptr, kAny}}},
        {"a toast called while the previous hide is due during its slide is seen for its whole time",
         {{0, "A", 2}, {2.125f, "B", 2}},
         {{2.25f, true, "B", kAny}, {2.34375f, true, "B", 0}, {4.3125f, true, "B", 0}, {4.375f, false, nullptr, kAny}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToastWorld w;
        w.driver.Step();
        ASSERT_FALSE(w.Shown()) << "hidden until asked";
        int frame = 0;
        std::size_t nextCall = 0;
        for (const Look& look : c.looks) {
            const int target = FrameOf(look.at);
            // Calls due on a frame are made before the look at that frame, with no step between,
            // so a look at the call's own time finds the new text still at -450. Calls must be
            // listed in order of time, since one that is passed over would hold back those after
            // it.
            while (true) {
                while (nextCall < c.calls.size() && FrameOf(c.calls[nextCall].at) == frame) {
                    w.toast->ShowToastMessage(c.calls[nextCall].message, c.calls[nextCall].duration);
                    ++nextCall;
                }
                if (frame == target) break;
                w.driver.Step();
                ++frame;
            }
            SCOPED_TRACE(look.at);
            EXPECT_EQ(w.Shown(), look.shown);
            if (look.text) EXPECT_EQ(w.Text(), look.text);
            if (!std::isnan(look.y)) EXPECT_NEAR(w.Y(), look.y, 1e-3f);
        }
    }
}

namespace {
// The game scene as content builds it: its own toast manager each time it loads.
class ToastSceneSource : public engine::SceneSource {
public:
    int SceneCount() const override { return 2; }
    std::string SceneName(int buildIndex) const override { return buildIndex == 1 ? "Game" : "Loading"; }
    void Prepare(int) override {}
    // Builds a manager whatever the index, so each load brings a rival to the one already running.
    void Build(int, engine::Scene&) override { engine::Instantiate(ToastTemplate()); }
};
}  // namespace

TEST(ToastManager, OneManagerForTheRunWhoseToastOutlivesASceneReload) {
    engine::FrameDriver driver{1.f / 64.f};
    engine::SceneManager::SetSource(std::make_shared<ToastSceneSource>());
    engine::SceneManager::LoadSceneNow(1);
    driver.Step();
    const Ref<ToastMessageManager> first = ToastMessageManager::GetInstance();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gameObject().scene(), &engine::SceneManager::PersistentScene());
    first->ShowToastMessage("Not enough Coins", 2);
    driver.Step(32);  // 0.5 s

    engine::SceneManager::LoadScene(1);
    driver.Step(2);
    EXPECT_TRUE(ToastMessageManager::GetInstance().IsSameAs(first));
    EXPECT_EQ(engine::SceneManager::FindObjectsOfType<ToastMessageManager>(true).size(), 1u)
        << "the reloaded scene's manager removed its whole object";
    EXPECT_TRUE(first->HolderRect()->gameObject().activeSelf());
    // 32 + 2 frames have passed since the call. This goes on to frame 140, one before the hide on
    // 141 (13 for the slide, 128 for the 2 s), and the next four steps pass it.
    driver.Step(FrameOf(2.1875f) - 34);
    EXPECT_TRUE(first->HolderRect()->gameObject().activeSelf());
    driver.Step(4);
    EXPECT_FALSE(first->HolderRect()->gameObject().activeSelf()) << "hidden on time";
    // The source is set statically and would otherwise stay for later tests.
    engine::SceneManager::SetSource(nullptr);
}
