/*
 * Checks the order and timing of a popup's opening and closing by stepping fixed frames while the
 * game's time scale is zero. PopupWorld supplies a UI manager and a closed popup, and
 * CountingPopup records when the hooks run. The tests call SetView and step until the backdrop's
 * alpha, the panel's scale or a hook count shows that a phase has ended. The measured times are
 * compared within a frame or two, because a change can be seen only after a whole frame. The last
 * test leaves the manager out and expects no sequence at all.
 */
#include <gtest/gtest.h>

#include "engine/base/Guard.h"
#include "engine/base/Time.h"
#include "engine/ui/Button.h"
#include "game/Scripts/UI/Popup/PopupBase.h"
#include "game/Scripts/UI/UiManager.h"
#include "tests/game/PopupTestSupport.h"

using engine::Ref;
using flowtest::UiWorld;

namespace {

// Counts hook calls instead of setting flags, so a hook that runs twice can be told from one that
// runs once.
class CountingPopup : public PopupBase {
public:
    int enabled = 0, disabled = 0;
    bool visibleWhenDisabled = false;

protected:
    void OnPopupEnabled() override { ++enabled; }
    void OnPopupDisabled() override {
        ++disabled;
        // Read inside the hook because the group is already off when the frame ends, and the order
        // could no longer be seen.
        visibleWhenDisabled = canvasGroup->alpha == 1;
    }
};

// A popup under a canvas, closed as a scene holds it; the game's time is stopped so that only unscaled time
// moves the animation.
struct PopupWorld : UiWorld {
    Ref<UiManager> manager = MakeUiManager();
    CountingPopup* popup = nullptr;

    // The base and the manager are built before this body, so the manager exists when the popup is
    // made. One frame runs at normal speed before time stops; the base's destructor sets the scale
    // back to 1.
    explicit PopupWorld(bool withBackdrop) {
        engine::Canvas& canvas = MakeCanvas("Canvas");
        popup = &flowtest::MakePopup<CountingPopup>(canvas, "Popup", withBackdrop);
        driver.Step();
        engine::Time::SetTimeScale(0);
    }
    // Needs a backdrop: MakePopup leaves darkBg unset without one, so tests that run both ways
    // check for it before calling this.
    float Alpha() const { return popup->darkBg->color.a; }
    float PanelScale() const { return popup->bg->transform().localScale.x; }
    bool Visible() const {
        const engine::CanvasGroup& g = *popup->canvasGroup;
        return g.alpha == 1 && g.interactable && g.blocksRaycasts;
    }
    // Not the opposite of Visible: a group with only some of its three settings changed fails
    // both.
    bool Hidden() const {
        const engine::CanvasGroup& g = *popup->canvasGroup;
        return g.alpha == 0 && !g.interactable && !g.blocksRaycasts;
    }
};

// One driver frame, 0.015625 s, used as the timing tolerance. A 0.2 s fade is 12.8 frames, so its
// end is seen after 13, at about 0.203 s.
constexpr float kFrame = 1.f / 64.f;

}  // namespace

TEST(PopupOpen, BackdropFadesThenPanelScalesInOnUnscaledTime) {
    PopupWorld w(true);
    w.popup->darkBg->color = {0.1f, 0.2f, 0.3f, 0.8f};
    // The fade takes 0.2 s, the panel's scaling 0.3 s, and 1.0 is the alpha at which the backdrop
    // ends.
    w.popup->SetView(true, 0.2f, 0.3f, 1.0f);
    // At once: on the stack, visible and taking input, panel at zero, backdrop clear with its colour kept.
    ASSERT_EQ(w.manager->OverlayStack().size(), 1u);
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.PanelScale(), 0);
    EXPECT_EQ(w.popup->darkBg->color, engine::Color(0.1f, 0.2f, 0.3f, 0));

    const float faded = w.StepUntil([&] { return w.Alpha() == 1; });
    EXPECT_NEAR(faded, 0.2f, kFrame);
    EXPECT_EQ(w.PanelScale(), 0) << "the panel waits for the fade";
    EXPECT_EQ(w.popup->enabled, 0);
    // StepUntil counts from its own call, so the fade's time is added to get the total of about
    // 0.5 s. Each of the two waits can round up by a frame, hence the wider tolerance.
    const float opened = faded + w.StepUntil([&] { return w.popup->enabled > 0; });
    EXPECT_NEAR(opened, 0.5f, 2 * kFrame);
    EXPECT_EQ(w.PanelScale(), 1);
    EXPECT_EQ(w.popup->enabled, 1);
    EXPECT_EQ(w.popup->darkBg->color, engine::Color(0.1f, 0.2f, 0.3f, 1));
}

TEST(PopupOpen, WithoutBackdropThePanelScalesInAtOnce) {
    PopupWorld w(false);
    w.popup->SetView(true, 0.2f, 0.3f, 1.0f);
    w.driver.Step(4);
    // After 0.0625 s of 0.3 s an out-quint curve stands at about 0.69; a panel that still waited
    // for a fade would be at 0.
    EXPECT_GT(w.PanelScale(), 0.5f) << "out-quint: most of the way after a sixteenth of a second";
    const float opened = 4 * kFrame + w.StepUntil([&] { return w.popup->enabled > 0; });
    EXPECT_NEAR(opened, 0.3f, kFrame);
}

TEST(PopupClose, PanelScalesOutThenBackdropFadesThenThePopupGoesInvisible) {
    struct Case {
        const char* name;
        bool backdrop;
        float opacity;
        float closedAfter;
    };
    // The closing time is the 0.3 s scale-out plus the 0.2 s fade, or the scale-out alone when
    // there is no backdrop to fade.
    const Case cases[] = {
        {"with a backdrop", true, 1.0f, 0.5f},
        {"a half-dark backdrop fades from where it stands", true, 0.5f, 0.5f},
        {"without a backdrop at the end of the scale-out", false, 1.0f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopupWorld w(c.backdrop);
        w.popup->SetView(true, 0.2f, 0.3f, c.opacity);
        w.driver.StepSeconds(0.6f);
        if (c.backdrop) EXPECT_FLOAT_EQ(w.Alpha(), c.opacity);

        w.popup->SetView(false, 0.2f, 0.3f, c.opacity);
        EXPECT_FALSE(w.manager->IsOverlayUiActive()) << "it leaves the stack at once";
        const float scaledOut = w.StepUntil([&] { return w.PanelScale() == 0; });
        EXPECT_NEAR(scaledOut, 0.3f, kFrame);
        if (c.backdrop) EXPECT_NEAR(w.Alpha(), c.opacity, 0.01f) << "the fade starts after the scale-out";
        // This wait steps at least one frame even if the hook has already run, as it may without a
        // backdrop; the two-frame tolerance allows for that.
        const float closed = scaledOut + w.StepUntil([&] { return w.popup->disabled > 0; }, 1);
        EXPECT_NEAR(closed, c.closedAfter, 2 * kFrame);
        EXPECT_TRUE(w.popup->visibleWhenDisabled) << "the hook runs before the canvas group goes off";
        EXPECT_TRUE(w.Hidden());
        if (c.backdrop) EXPECT_EQ(w.Alpha(), 0);
    }
}

// The second call comes 0.25 s into the 0.3 s scale-out and does not replace the first sequence.
// Both run to their end, so OnPopupDisabled must cope with two calls for one opening.
TEST(PopupClose, APressWhileClosingRunsASecondCloseSequence) {
    PopupWorld w(true);
    w.popup->SetView(true, 0.2f, 0.3f, 1.0f);
    w.driver.StepSeconds(0.6f);
    w.popup->SetView(false, 0.2f, 0.3f, 1.0f);
    w.driver.StepSeconds(0.25f);
    EXPECT_TRUE(w.Visible()) << "still visible and interactive while closing";
    w.popup->SetView(false, 0.2f, 0.3f, 1.0f);
    w.driver.StepSeconds(1);
    EXPECT_EQ(w.popup->disabled, 2);
    EXPECT_TRUE(w.Hidden());
}

TEST(PopupOpen, WithoutAUiManagerNothingOfTheSequenceRuns) {
    // A plain UiWorld, because PopupWorld would create the manager that this test has to do
    // without.
    UiWorld w;
    engine::Canvas& canvas = UiWorld::MakeCanvas("Canvas");
    auto& popup = flowtest::MakePopup<CountingPopup>(canvas, "Popup", true);
    // A button bound to the popup is how a player would reach it: the fault is logged, the frame goes on.
    auto& button = UiWorld::Element("Open", canvas).gameObject().AddComponent<engine::Button>();
    button.onClick.AddListener([&] { popup.SetView(true, 0.2f, 0.3f, 1.0f); });
    button.onClick.Invoke();
    w.driver.StepSeconds(1);
    EXPECT_EQ(engine::FaultCount(), 1);
    EXPECT_EQ(popup.canvasGroup->alpha, 0);
    EXPECT_EQ(popup.enabled, 0);
}
