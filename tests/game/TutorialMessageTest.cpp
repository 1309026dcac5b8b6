/*
 * Drives a TutorialMessage panel through showing, hiding and its completion banner in frames of
 * 1/64 s, and checks the scene objects and callback times that result. Each test builds a
 * PanelWorld, which instantiates the panel from a JSON template and runs one frame before the test
 * calls it. Callbacks from Note store the world's clock, Run moves frames and clock together, and
 * At reads a stored time back. Tests that change the static time scale put it back to 1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Time.h"
#include "engine/content/Template.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Scripts/Tutorial/TutorialMessage.h"
#include "tests/game/GridBoardFixture.h"

using engine::Ref;

namespace {

// The message panel as the game scene holds it, with the defaults of a new panel (duration 1, delay 2).
struct PanelWorld {
    // One 64th is a power of two, so adding it to the clock is exact in a float and the noted
    // times do not drift. As the first member, the driver exists before the constructor body
    // creates objects and is destroyed after the Refs.
    engine::FrameDriver driver{1.f / 64.f};
    Ref<engine::GameObject> root;
    Ref<TutorialMessage> panel;
    std::vector<std::pair<std::string, float>> calls;  // callback name, seconds after the call
    float clock = 0;

    PanelWorld() {
        // The tests lean on these start values. A finished hide or banner must bring the canvas
        // order back to -1, while the inactive, clear Dark, the bubble's x scale of 0 and the
        // prompt's alpha of 0 make sure that a visible state can only come from the show.
        root = engine::Instantiate(MakeTemplate("panel", R"({"name": "Panel", "id": "p", "components": [
            {"type": "Canvas", "settings": {"sortingOrder": -1}},
            {"type": "TutorialMessage", "settings": {"darkBg": "@p/Dark", "button": "@p/Dark/Button",
                "tutorialCanvas": "@p#Canvas", "elderCharacter": "@p/Dark/Guide", "messageBubble": "@p/Dark/Bubble",
                "messageBubbleText": "@p/Dark/Bubble/Text", "tapToContinueText": "@p/Dark/Tap",
                "tutorialCompleteRect": "@p/Complete"}}],
            "children": [
              {"name": "Dark", "active": false, "components": [{"type": "RectTransform"},
                                                               {"type": "Image", "settings": {"color": [0, 0, 0, 0]}}],
               "children": [
                 {"name": "Button", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
                 {"name": "Guide", "components": [{"type": "RectTransform"}]},
                 {"name": "Bubble", "transform": {"scale": [0, 1, 1]}, "components": [{"type": "RectTransform"}],
                  "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
                 {"name": "Tap", "components": [{"type": "RectTransform"},
                                                {"type": "Text", "settings": {"color": [1, 1, 1, 0]}}]}]},
              {"name": "Complete", "transform": {"scale": 0.01}, "components": [{"type": "RectTransform"}]}]})"));
        panel = root->GetComponent<TutorialMessage>();
        driver.Step();  // its first frame
    }
    engine::GameObject& child(const char* path) const { return root->transform().Find(path)->gameObject(); }
    engine::Image& dark() const { return *child("Dark").GetComponent<engine::Image>(); }
    engine::Text& tap() const { return *child("Dark/Tap").GetComponent<engine::Text>(); }
    int order() const { return root->GetComponent<engine::Canvas>()->sortingOrder; }
    bool interactable() const { return panel->Button()->interactable; }
    float bubbleX() const { return child("Dark/Bubble").transform().localScale.x; }
    float guideX() const { return child("Dark/Guide").GetComponent<engine::RectTransform>()->anchoredPosition().x; }
    // The callback keeps this world's address and the bare name pointer, and copies the name only
    // when it runs. The world must therefore stay in place, and the name must live as long, as a
    // literal does.
    std::function<void()> Note(const char* name) {
        return [this, name] { calls.emplace_back(name, clock); };
    }
    // Rounds to whole frames, so 0.75 s gives 48. The clock moves after the step: a callback in
    // the first frame is noted at 0, and one in the 14th at 13/64, about 0.203 s.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 64 + 0.5f); ++i) {
            driver.Step();
            clock += 1.f / 64;
        }
    }
    // Finds the first call of that name. The -1 for a callback that has not run lies outside every
    // range the tests accept, so a missing call fails its check.
    float At(const char* name) const {
        for (const auto& [n, t] : calls)
            if (n == name) return t;
        return -1;
    }
};

constexpr float kFrames = 3.f / 64;  // each link of a chained sequence may start a frame late

}  // namespace

TEST(TutorialMessageShow, RunsItsTimelineOnUnscaledTime) {
    // At scale 0 scaled time stands still, so the second pass succeeds only if the whole sequence
    // runs on unscaled time.
    for (float scale : {1.f, 0.f}) {
        SCOPED_TRACE(scale);
        PanelWorld w;
        engine::Time::SetTimeScale(scale);
        w.panel->ShowTutorialMessage("Drag a card", 60, w.Note("start"), w.Note("complete"));
        EXPECT_EQ(w.order(), 3);
        EXPECT_TRUE(w.child("Dark").activeSelf());
        EXPECT_FLOAT_EQ(w.dark().color.a, 0);
        EXPECT_EQ(w.child("Dark/Bubble/Text").GetComponent<engine::Text>()->text, "Drag a card");
        EXPECT_EQ(w.child("Dark/Bubble/Text").GetComponent<engine::Text>()->fontSize, 60);
        EXPECT_FLOAT_EQ(w.guideX(), -450) << "the guide starts out of view";
        w.Run(1.0f);
        EXPECT_NEAR(w.At("start"), 0.2f, kFrames) << "when the slide in starts";
        EXPECT_NEAR(w.dark().color.a, 0.85f, 1e-4f);
        w.Run(1.25f);
        EXPECT_NEAR(w.guideX(), 0, 1e-3f);
        EXPECT_GT(w.bubbleX(), 0) << "the bubble grows sideways";
        EXPECT_FLOAT_EQ(w.child("Dark/Bubble").transform().localScale.y, 1);
        EXPECT_FALSE(w.interactable());
        w.Run(2.0f);
        EXPECT_NEAR(w.At("complete"), 4.2f, kFrames);
        EXPECT_TRUE(w.interactable());
        const float a0 = w.tap().color.a;
        w.Run(0.25f);
        EXPECT_NE(w.tap().color.a, a0) << "the prompt blinks";

        // Resetting the clock times the hide from its own call instead of from the show 4.5 s
        // earlier.
        w.calls.clear();
        w.clock = 0;
        w.panel->HideTutorialMessage(w.Note("hidden"));
        EXPECT_FALSE(w.interactable());
        w.Run(1.5f);
        EXPECT_NEAR(w.At("hidden"), 1.2f, kFrames);
        EXPECT_EQ(w.order(), -1);
        EXPECT_FALSE(w.child("Dark").activeSelf());
        EXPECT_FLOAT_EQ(w.tap().color.a, 0);
        EXPECT_FLOAT_EQ(w.bubbleX(), 0);
        EXPECT_LT(w.guideX(), 0) << "the guide slides on after the hide completed";
        w.Run(0.75f);
        EXPECT_NEAR(w.guideX(), -450, 1e-3f);
        engine::Time::SetTimeScale(1);
    }
}

TEST(TutorialMessageShow, WithoutCallbacksTheSameSequenceRuns) {
    PanelWorld w;
    w.panel->ShowTutorialMessage("Hello", 40);
    w.Run(4.5f);
    EXPECT_TRUE(w.interactable());
    EXPECT_NEAR(w.dark().color.a, 0.85f, 1e-4f);
}

TEST(TutorialMessageHide, BeforeThePromptStartedItStillCompletes) {
    PanelWorld w;
    w.panel->ShowTutorialMessage("Hello", 40, {}, w.Note("shown"));
    w.Run(2.5f);  // the bubble has grown; the delayed call is pending
    w.panel->HideTutorialMessage(w.Note("hidden"));
    w.Run(1.5f);
    // The clock was not reset, so the hide's 1.2 s count from its call at 2.5 s. Its callback is
    // due at 3.7 s, ahead of the show's own at 4.2 s.
    EXPECT_NEAR(w.At("hidden"), 2.5f + 1.2f, kFrames);
    EXPECT_FALSE(w.child("Dark").activeSelf());
    EXPECT_EQ(w.order(), -1);
    w.Run(1.0f);
    EXPECT_NEAR(w.At("shown"), 4.2f, kFrames) << "the show's chain goes on";
    EXPECT_TRUE(w.interactable());
}

TEST(TutorialMessageBanner, PopsUpAndAwayOnScaledTime) {
    PanelWorld w;
    w.panel->ShowTutorialCompleted(w.Note("banner"));
    EXPECT_EQ(w.order(), 0);
    w.Run(0.5f + 2.f / 64);
    EXPECT_NEAR(w.child("Complete").transform().localScale.x, 1, 1e-3f);
    EXPECT_NEAR(w.At("banner"), 0.5f, kFrames);
    engine::Time::SetTimeScale(0);
    // Three seconds is longer than the 1.75 s of scaled time that finish the banner below, so one
    // running on unscaled time would be gone by the check.
    w.Run(3);
    EXPECT_TRUE(w.child("Complete").activeSelf()) << "stopped while time stands";
    engine::Time::SetTimeScale(1);
    w.Run(1.75f);
    EXPECT_FALSE(w.child("Complete").activeSelf());
    EXPECT_EQ(w.order(), -1);
}
