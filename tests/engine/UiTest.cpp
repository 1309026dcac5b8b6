/*
 * Checks the UI engine end to end: where rects land on the screen, what is drawn in which order,
 * what a pointer hits, and how buttons, sliders, layouts, tweens and loaded content behave. A test
 * builds its tree in code through the fixture, or from JSON it writes itself, then either lays it
 * out directly or steps frames by hand, feeding scripted pointer input, and compares the result
 * with numbers worked out by hand. Screen size, painter and time scale are global state, so
 * whatever a test sets must be put back. The cache tests run a few frames first and change one
 * thing between frames, since stale results show up just there.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Time.h"
#include "engine/content/Assets.h"
#include "engine/content/Content.h"
#include "engine/content/ControlEvent.h"
#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiShine.h"
#include "engine/ui/UiTweens.h"

using namespace engine;

namespace {

// Tolerance in pixels or world units for values that pass through scaling and anchoring. Checks
// whose expected numbers are themselves rounded use a wider one of their own.
constexpr float kEps = 1e-3f;

// Records what the UI draws.
class RecordingPainter : public UiPainter {
public:
    // One recorded draw call. The pixel size and the string are filled for text alone; the other
    // kinds leave them at 0 and empty, so a test can tell a label by its text.
    struct Op {
        std::string kind;
        Rect rect;
        Color color;
        float pixelSize = 0;
        std::string text;
    };
    // Kept in call order, so index 0 is what lies furthest back. The list grows with each draw, so
    // a test that draws twice with one painter clears it in between or its indices point at the
    // old frame.
    std::vector<Op> ops;
    int clipDepth = 0;

    void FillRect(const Rect& r, const Color& c, float, float) override { ops.push_back({"rect", r, c, 0, {}}); }
    void DrawSprite(const Sprite&, const Rect& r, const Rect&, const Color& c, float) override {
        ops.push_back({"sprite", r, c, 0, {}});
    }
    void DrawSpriteSliced(const Sprite&, const Rect& r, const Color& c, float) override {
        ops.push_back({"sliced", r, c, 0, {}});
    }
    void DrawText(const UiTextDraw& t) override { ops.push_back({"text", t.box, t.color, t.pixelSize, t.text}); }
    void PushClip(const Rect&) override { ++clipDepth; }
    void PopClip() override { --clipDepth; }
    // No texture stands behind a sprite here, so a default size is returned; nothing in these
    // tests may rely on a sprite's own size.
    Vector2 SpriteSize(const Sprite&) const override { return {}; }
};

// A fresh world with a screen of the given size and helpers to build UI trees in code.
struct UiFixture {
    FrameDriver driver;
    // The default equals the canvas reference size, so the scale is 1 and canvas units are pixels:
    // a centred element lies at (540, 960). Tests that need another scale pass a screen, and {0,
    // 0} means no override.
    explicit UiFixture(Vector2Int screen = {1080, 1920}) { Ui::SetScreenSizeOverride(screen); }
    // Both settings live in Ui and outlast the fixture. Table tests build a new fixture per case
    // inside one test, so without this reset a case's screen size would leak into the next case or
    // test.
    ~UiFixture() {
        Ui::SetScreenSizeOverride({0, 0});
        Ui::SetPainter(nullptr);
    }

    // No RectTransform is added here although tests read one from the canvas and anchor elements
    // against it, so the canvas has to bring its own.
    Canvas& MakeCanvas(const std::string& name, int order = 0) {
        auto& go = CreateGameObject(name);
        auto& c = go.AddComponent<Canvas>();
        c.sortingOrder = order;
        return c;
    }
    // Builds an element under the parent's transform. The anchors, pivot and size are plain fields
    // and are written first; the anchored position goes through its setter last, when the values
    // it is measured against are final.
    RectTransform& Element(const std::string& name, Component& parent, Vector2 aMin, Vector2 aMax, Vector2 pivot,
                           Vector2 anchored, Vector2 sizeDelta) {
        auto& go = CreateGameObject(name, &parent.transform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchorMin = aMin;
        rt.anchorMax = aMax;
        rt.pivot = pivot;
        rt.sizeDelta = sizeDelta;
        rt.SetAnchoredPosition(anchored);
        return rt;
    }
    // A centred box of that size with an image.
    Image& Box(const std::string& name, Component& parent, Vector2 anchored, Vector2 size) {
        // With both anchors and the pivot at the middle, the position is the offset from the
        // parent's centre to the box's centre. Under a 1080 x 1920 canvas, position {300, 0} and
        // size {200, 200} give x 740 to 940 and y 860 to 1060.
        auto& rt = Element(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, anchored, size);
        return rt.gameObject().AddComponent<Image>();
    }
    // Returns void because ASSERT_TRUE leaves the function with a bare return. A script that fails
    // to load marks the test as failed but ends this helper alone; the calling test goes on.
    void Script(const std::string& json) {
        std::string error;
        ASSERT_TRUE(Input::LoadScriptText(json, "test", &error)) << error;
    }
};

// A rect's x and y are its lower left corner, with y growing upwards. Failures are reported at
// these lines, so callers in loops need a SCOPED_TRACE to show which case was being checked.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, kEps);
    EXPECT_NEAR(r.y, y, kEps);
    EXPECT_NEAR(r.width, w, kEps);
    EXPECT_NEAR(r.height, h, kEps);
}

// The hits come front to back, so the first is the one that would receive the pointer. An empty
// string stands for no hit, which works as long as the elements under test have names.
std::string TopHit(const Vector2& p) {
    const auto hits = Ui::RaycastAll(p);
    return hits.empty() ? "" : hits.front().gameObject->name;
}

// The pointer enters and exits an element hears while the pointer is held still at the screen's centre.
struct PointerCounts {
    // Running totals since the listeners were added. The helpers do not reset them, so the
    // expected numbers in the step tables add up from row to row.
    int enters = 0, exits = 0;
};
// The listeners hold the counts by reference, so the counts must stay alive for as long as frames
// are stepped.
void CountPointerOn(GameObject& go, PointerCounts& counts) {
    auto& trigger = go.AddComponent<EventTrigger>();
    trigger.Add(EventTriggerType::PointerEnter).callback.AddListener([&counts](PointerEventData&) { ++counts.enters; });
    trigger.Add(EventTriggerType::PointerExit).callback.AddListener([&counts](PointerEventData&) { ++counts.exits; });
}
// Expects the default 1080 x 1920 screen, as the script gives pixels. Several frames are run so
// that the move has been delivered and the tree laid out before a test starts changing things;
// with no further script events, later enters and exits can come from the changes alone.
void HoldPointerAtCentre(UiFixture& ui) {
    ui.Script(R"([{"t":0,"type":"move","x":540,"y":960}])");  // the screen's centre, then the pointer stays
    ui.driver.Step(3);
}
// Each change in turn, with the totals it must leave after the next frame.
struct StillPointerStep {
    const char* name;
    std::function<void()> change;
    int enters, exits;
};
// The changes pile up: a step starts from the state the one before it left, so rows cannot be
// reordered or dropped without working the totals out again. Just one frame runs after a change,
// so a hit test that notices it a frame late fails.
void RunStillPointerSteps(UiFixture& ui, const PointerCounts& counts, const std::vector<StillPointerStep>& steps) {
    for (const StillPointerStep& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        ui.driver.Step();
        EXPECT_EQ(counts.enters, s.enters);
        EXPECT_EQ(counts.exits, s.exits);
    }
}

}  // namespace

// The pivot is placed at the anchor point plus the anchored position, and the size is the anchors'
// span plus sizeDelta. First case: anchor (540, 960) plus (10, 20) puts the pivot at (550, 980),
// and half of 100 x 50 back from there is (500, 955).
TEST(UiRect, AnchorsPivotAndOffsetsPlaceTheRectInItsParent) {
    struct Case {
        const char* name;
        Vector2 aMin, aMax, pivot, anchored, sizeDelta;
        Rect expected;  // screen pixels; the parent spans x 40..1040, y 710..1210
    };
    // With stretched anchors sizeDelta is added to the parent's span: insets of {-20, -40} in a
    // 1000 x 500 parent leave 980 x 460, which centred starts at (50, 730). With the top-left
    // pivot the box hangs right and down from (540, 960), so its lower edge is at 910.
    const Case cases[] = {
        {"centre anchor, centre pivot", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 20}, {100, 50}, {500, 955, 100, 50}},
        {"bottom-left anchor and pivot", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {100, 50}, {45, 715, 100, 50}},
        {"top-right anchor and pivot", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {100, 50}, {935, 1155, 100, 50}},
        {"stretched with insets", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, {50, 730, 980, 460}},
        {"stretched across the top", {0, 1}, {1, 1}, {.5f, 1}, {0, -10}, {0, 100}, {40, 1100, 1000, 100}},
        {"top-left pivot on a centre anchor", {.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 50}, {540, 910, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture ui;
        Canvas& canvas = ui.MakeCanvas("canvas");
        RectTransform& panel = ui.Element("panel", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {1000, 500});
        RectTransform& rt = ui.Element("item", panel, c.aMin, c.aMax, c.pivot, c.anchored, c.sizeDelta);
        Ui::UpdateLayout();
        ExpectRect(rt.ScreenRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height);
        // The transform holds the pivot: its world position is the pivot's screen point.
        const Vector3 p = rt.transform().position();
        // For the first case this is 500 + 0.5 * 100 = 550. The pivot, not the corner or the
        // centre, is what the transform stores, so rotation and scale turn about it.
        EXPECT_NEAR(p.x, c.expected.x + c.pivot.x * c.expected.width, kEps);
        EXPECT_NEAR(p.y, c.expected.y + c.pivot.y * c.expected.height, kEps);
        // Compared exactly: laying out must leave the stored position as it was set, not replace
        // it with one worked back from the transform and rounded.
        EXPECT_EQ(rt.anchoredPosition(), c.anchored);
    }
}

// The link runs both ways. A change of the parent's size moves the transform while the anchored
// position stays, and a write to the transform changes the anchored position instead.
TEST(UiRect, KeepsItsAnchoredPositionInStepWithTheTransform) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    RectTransform& panel = ui.Element("panel", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 400});
    RectTransform& top = ui.Element("top", panel, {.5f, 1}, {.5f, 1}, {.5f, 1}, {0, -10}, {100, 50});
    Ui::UpdateLayout();

    // The parent grows: the element stays 10 units below its top edge.
    panel.sizeDelta = {400, 600};
    Ui::UpdateLayout();
    EXPECT_EQ(top.anchoredPosition(), Vector2(0, -10));
    // The panel is 600 high around 960, so its top edge is at 1260. The element's pivot is on its
    // own top edge, 10 lower at 1250; its rect starts 50 below that, which is why 50 is added
    // back.
    EXPECT_NEAR(top.ScreenRect().y + 50, 960 + 300 - 10, kEps);

    // Moving the transform (a world move tween, a pool placing it) moves the anchored position with it.
    top.transform().SetPosition({600, 1000, 0});
    // Read before the next layout on purpose: the position must already reflect the write. The
    // anchor point is the panel's top middle, (540, 1260), so a pivot at (600, 1000) is (60, -260)
    // from it.
    EXPECT_NEAR(top.anchoredPosition().x, 60, kEps);
    EXPECT_NEAR(top.anchoredPosition().y, 1000 - 1260, kEps);
    // A layout after the write must keep the new place. If it still used the old anchored
    // position, it would pull the element back to x 540.
    Ui::UpdateLayout();
    EXPECT_NEAR(top.transform().position().x, 600, kEps);

    // Re-parenting while keeping the world pose keeps it on the screen.
    RectTransform& other = ui.Element("other", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {300, 300});
    // The anchors stay at the top middle, now of a 300 x 300 parent whose corner is at (100, 100).
    // That anchor point is (250, 400), so keeping the pivot at (600, 1000) needs an anchored
    // position of (350, 600).
    top.transform().SetParent(&other.transform(), true);
    Ui::UpdateLayout();
    EXPECT_NEAR(top.transform().position().x, 600, kEps);
    EXPECT_NEAR(top.transform().position().y, 1000, kEps);
}

TEST(UiCanvas, ScalesTheReferenceCanvasToTheScreen) {
    struct Case {
        const char* name;
        Vector2Int screen;
        float scale;
        Vector2 canvasSize;
        Rect topBar;  // anchors (0,1)-(1,1), pivot top, 200 units high
    };
    // The scale is screen width / 1080 and the canvas size is the screen divided by it. For 540 x
    // 1170 the scale is 0.5 and the canvas 1080 x 2340; the bar's 200 units become 100 pixels, so
    // it starts at 1170 - 100 = 1070.
    const Case cases[] = {
        {"the window, 540 x 960", {540, 960}, 0.5f, {1080, 1920}, {0, 860, 540, 100}},
        {"the reference, 1080 x 1920", {1080, 1920}, 1, {1080, 1920}, {0, 1720, 1080, 200}},
        {"a taller phone matches the width", {540, 1170}, 0.5f, {1080, 2340}, {0, 1070, 540, 100}},
        {"a square window matches the width", {1080, 1080}, 1, {1080, 1080}, {0, 880, 1080, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture ui(c.screen);
        Canvas& canvas = ui.MakeCanvas("canvas");
        RectTransform& bar = ui.Element("bar", canvas, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 200});
        auto& label = CreateGameObject("label", &bar.transform());
        label.AddComponent<RectTransform>().Stretch();
        auto& text = label.AddComponent<Text>();
        text.text = "12:00";
        text.fontSize = 48;
        Ui::UpdateLayout();
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, kEps);
        const Vector2 size = canvas.GetComponent<RectTransform>()->size();
        EXPECT_NEAR(size.x, c.canvasSize.x, 0.01f);
        EXPECT_NEAR(size.y, c.canvasSize.y, 0.01f);
        ExpectRect(bar.ScreenRect(), c.topBar.x, c.topBar.y, c.topBar.width, c.topBar.height);

        RecordingPainter painter;
        Ui::Draw(painter);
        // The bar has no graphic of its own, so the label is the one thing drawn. The assert stops
        // the test before ops[0] is read from an empty list.
        ASSERT_EQ(painter.ops.size(), 1u);
        EXPECT_EQ(painter.ops[0].text, "12:00");
        EXPECT_NEAR(painter.ops[0].pixelSize, 48 * c.scale, kEps);  // 24 px at 540 x 960
    }
    // The last argument chooses the side to match. The canvases above behave like 0, the width;
    // with 1 the height decides, so the scale is 1170 / 1920, about 0.61, rather than 0.5.
    EXPECT_NEAR(Canvas::ScaleFor({540, 1170}, {1080, 1920}, 1), 1170.f / 1920.f, kEps);
}

TEST(UiDraw, CanvasesDrawBySortingOrderAndGroupsFadeTheirChildren) {
    UiFixture ui;
    // Created before the canvas that belongs underneath, so an order that merely followed creation
    // would fail the test.
    Canvas& over = ui.MakeCanvas("over", 5);
    Canvas& under = ui.MakeCanvas("under", -1);
    Image& a = ui.Box("a", over, {0, 0}, {100, 100});
    Image& b = ui.Box("b", under, {0, 0}, {100, 100});
    a.color = {1, 0, 0, 1};
    b.color = {0, 0, 1, 1};
    // Group alphas multiply down the tree: 0.5 on the canvas times 0.5 on the element times the
    // colour's own 1 gives the 0.25 checked below. Cutting off the parent groups later leaves the
    // element's own 0.5.
    auto& group = over.gameObject().AddComponent<CanvasGroup>();
    group.alpha = 0.5f;
    auto& inner = a.gameObject().AddComponent<CanvasGroup>();
    inner.alpha = 0.5f;

    RecordingPainter painter;
    Ui::Draw(painter);
    ASSERT_EQ(painter.ops.size(), 2u);
    EXPECT_EQ(painter.ops[0].color.b, 1);  // "under" first
    EXPECT_NEAR(painter.ops[1].color.a, 0.25f, kEps);

    inner.ignoreParentGroups = true;
    painter.ops.clear();
    Ui::Draw(painter);
    EXPECT_NEAR(painter.ops[1].color.a, 0.5f, kEps);

    // A nested canvas draws inside its parent's tree, or in its own place with overrideSorting.
    auto& nestedGo = CreateGameObject("nested", &under.transform());
    auto& nested = nestedGo.AddComponent<Canvas>();
    nested.sortingOrder = 10;
    Image& c = ui.Box("c", nested, {0, 0}, {50, 50});
    c.color = {0, 1, 0, 1};
    auto order = [&] {
        painter.ops.clear();
        Ui::Draw(painter);
        std::string s;
        // The pure colours serve as names: red is a, green is c and what remains is blue, b. This
        // holds because groups fade the alpha and leave red, green and blue at exactly 1 or 0.
        for (const auto& op : painter.ops) s += op.color.r == 1 ? 'a' : op.color.g == 1 ? 'c' : 'b';
        return s;
    };
    // Without overrideSorting the nested canvas's order of 10 counts for nothing: it is drawn
    // after b within its parent's tree, and the whole tree comes before the canvas with order 5.
    EXPECT_EQ(order(), "bca");
    nested.overrideSorting = true;
    // Now its 10 is compared with the other canvases' -1 and 5, so it is drawn last. The hit test
    // below must agree with the draw order, or a click would go to something hidden.
    EXPECT_EQ(order(), "bac");
    EXPECT_EQ(TopHit({540, 960}), "c");
}

TEST(UiHits, TopMostTargetHonoursSortingGroupsMasksAndActiveState) {
    UiFixture ui;
    Canvas& back = ui.MakeCanvas("backCanvas", 0);
    Canvas& front = ui.MakeCanvas("frontCanvas", 10);
    ui.Box("background", back, {0, 0}, {1080, 1920});
    Image& popup = ui.Box("popup", front, {0, 0}, {400, 400});
    Image& first = ui.Box("first", back, {300, 0}, {200, 200});
    Image& second = ui.Box("second", back, {350, 0}, {200, 200});
    // The label covers the same area as its parent and lies above it, so it would be the top hit
    // there if text took hits.
    auto& label = CreateGameObject("label", &first.transform());
    label.AddComponent<RectTransform>().Stretch();
    label.AddComponent<Text>().text = "not a target";
    // The popup spans x 340 to 740, the first box 740 to 940 and the second 790 to 990. So x 860
    // lies in both boxes and x 760 in the first one alone, and neither point touches the popup.
    const Vector2 centre{540, 960};
    const Vector2 overlap{540 + 320, 960};
    const Vector2 firstOnly{540 + 220, 960};

    EXPECT_EQ(TopHit(centre), "popup");
    // The popup and the full-screen background. A raycast reports what lies beneath as well, not
    // just the top element.
    EXPECT_EQ(Ui::RaycastAll(centre).size(), 2u);
    EXPECT_EQ(TopHit(overlap), "second");   // the later sibling lies on top
    EXPECT_EQ(TopHit(firstOnly), "first");  // text does not take hits by default

    auto& group = front.gameObject().AddComponent<CanvasGroup>();
    // The two flags are separate: a group that is not interactable still stops the pointer from
    // reaching what is behind it, while clearing blocksRaycasts lets the pointer through.
    group.interactable = false;
    EXPECT_EQ(TopHit(centre), "popup");  // still blocks
    group.blocksRaycasts = false;
    EXPECT_EQ(TopHit(centre), "background");
    // Ignoring the parent groups makes the popup block again although the group on its canvas
    // still lets hits pass. It is the same rule that cuts off a parent's alpha when drawing.
    auto& reopen = popup.gameObject().AddComponent<CanvasGroup>();
    reopen.ignoreParentGroups = true;
    EXPECT_EQ(TopHit(centre), "popup");
    popup.gameObject().SetActive(false);
    EXPECT_EQ(TopHit(centre), "background");

    second.raycastTarget = false;
    EXPECT_EQ(TopHit(overlap), "first");
    // At -5 the popup's canvas lies below the background's, which is at 0. The popup is active
    // again, so the sorting alone decides that the full-screen background wins.
    front.sortingOrder = -5;
    popup.gameObject().SetActive(true);
    EXPECT_EQ(TopHit(centre), "background");

    // A mask clips the hits of its children to its rectangle, its scale included.
    auto& clip = ui.Element("clip", back, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, -600}, {100, 100});
    clip.gameObject().AddComponent<Mask>();
    ui.Box("content", clip, {0, 0}, {600, 100});
    EXPECT_EQ(TopHit({540, 360}), "content");
    EXPECT_EQ(TopHit({540 + 200, 360}), "background");
    // Five times as wide, the mask spans x 290 to 790 and now takes in 740. Testing against its
    // unscaled size would still reject the point.
    clip.transform().localScale = {5, 1, 1};
    EXPECT_EQ(TopHit({540 + 200, 360}), "content");
    // The background ends at the screen's edges, so a point outside the screen is over nothing.
    EXPECT_FALSE(Ui::IsPointerOverUi({-10, -10}));
}

// A click needs both the press and the release on the button, and an interactable group. The
// scripts name the target by its object name with "at" and give times in seconds from the start.
TEST(UiButton, ClicksOnReleaseOverItselfAndPulsesWhileHeld) {
    struct Case {
        const char* name;
        const char* script;
        bool interactable;
        int clicks;
    };
    const Case cases[] = {
        {"press and release on it", R"([{"t":0.1,"type":"down","at":"ok"},{"t":0.3,"type":"up","at":"ok"}])", true, 1},
        {"released elsewhere",
         R"([{"t":0.1,"type":"down","at":"ok"},{"t":0.2,"type":"move","x":10,"y":10},{"t":0.3,"type":"up","x":10,"y":10}])",
         true, 0},
        {"pressed elsewhere, released on it",
         R"([{"t":0.1,"type":"down","x":10,"y":10},{"t":0.2,"type":"move","at":"ok"},{"t":0.3,"type":"up","at":"ok"}])",
         true, 0},
        {"its canvas group is not interactable",
         R"([{"t":0.1,"type":"down","at":"ok"},{"t":0.3,"type":"up","at":"ok"}])", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture ui({540, 960});
        Canvas& canvas = ui.MakeCanvas("canvas");
        Image& image = ui.Box("ok", canvas, {0, 0}, {300, 120});
        auto& button = image.gameObject().AddComponent<Button>();
        // The group sits on the canvas, not on the button, so the button has to take the setting
        // from its ancestors.
        canvas.gameObject().AddComponent<CanvasGroup>().interactable = c.interactable;
        int clicks = 0;
        button.onClick.AddListener([&] { ++clicks; });
        ui.Script(c.script);

        // Stops between the press at 0.1 s and the release at 0.3 s, while the pointer is still
        // down. The second stretch ends at 0.5 s, after the release and with time for the scale to
        // ease back.
        ui.driver.StepSeconds(0.2f);
        EXPECT_EQ(clicks, 0);  // nothing on the press itself
        const float held = image.GetComponent<RectTransform>()->pressScale();
        // Checked just for the case that clicks, as the others may be blocked, dragged off or
        // never pressed. A tenth of a second after the press the scale must have arrived at its
        // pressed value.
        if (c.clicks > 0) EXPECT_NEAR(held, button.pressedScale, kEps);
        ui.driver.StepSeconds(0.3f);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_NEAR(image.GetComponent<RectTransform>()->pressScale(), 1, kEps);
    }
}

TEST(UiEventTrigger, PointerDownEntryFiresOnThePressAndMayRebuildTheEntries) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    Image& buy = ui.Box("buy", canvas, {0, 0}, {200, 200});
    auto& trigger = buy.gameObject().AddComponent<EventTrigger>();
    int downs = 0;
    // Declared as a std::function rather than auto because the body names itself to register
    // again; a lambda held in auto cannot be used inside its own initialiser.
    std::function<void(PointerEventData&)> onDown = [&](PointerEventData&) {
        // What follows removes the entry whose callback is running right now. Dispatch therefore
        // must not touch that entry, or go on walking the list with old positions, once the
        // callback returns.
        ++downs;
        // As a card dealt again does: empty the entries and add its one entry anew.
        trigger.triggers.clear();
        trigger.Add(EventTriggerType::PointerDown).callback.AddListener(onDown);
    };
    trigger.Add(EventTriggerType::PointerDown).callback.AddListener(onDown);
    ui.Script(R"([{"t":0.05,"type":"down","at":"buy"},{"t":0.5,"type":"up","at":"buy"},
                  {"t":0.6,"type":"down","at":"buy"},{"t":0.7,"type":"up","at":"buy"}])");
    // The first stop is after the press at 0.05 s, the second is around its release at 0.5 s, and
    // the last is after the second press at 0.6 s. The count stays at 1 in between: the entry
    // added during the press must not fire for that same press.
    ui.driver.StepSeconds(0.1f);
    EXPECT_EQ(downs, 1);
    ui.driver.StepSeconds(0.4f);
    EXPECT_EQ(downs, 1);
    ui.driver.StepSeconds(0.3f);
    EXPECT_EQ(downs, 2);
    // Clearing and adding must balance; entries that piled up would make one press fire several
    // times.
    EXPECT_EQ(trigger.triggers.size(), 1u);
}

TEST(UiSlider, ClampsItsValueAndMovesTheFill) {
    struct Case {
        const char* name;
        float min, max;
        bool whole;
        float set, expected;
    };
    const Case cases[] = {
        {"inside the range", 0, 1, false, 0.25f, 0.25f},    {"above the maximum", 0, 1, false, 1.5f, 1},
        {"below the minimum", 0, 1, false, -2, 0},          {"not a number", 0, 1, false, std::nanf(""), 0},
        {"whole numbers round down", 0, 10, true, 3.4f, 3}, {"whole numbers round up", 0, 10, true, 3.6f, 4},
        {"a shifted range", 5, 15, false, 20, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture ui;
        Canvas& canvas = ui.MakeCanvas("canvas");
        RectTransform& area = ui.Element("bar", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 40});
        RectTransform& fill = ui.Element("fill", area, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
        auto& slider = area.gameObject().AddComponent<Slider>();
        slider.fillRect = fill;
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.wholeNumbers = c.whole;
        // Starts at the minimum without an event and before the listener is added. A case that
        // ends at the minimum, such as -2 or not a number in 0 to 1, therefore changes nothing and
        // must stay silent.
        slider.SetValueWithoutNotify(c.min);
        std::vector<float> heard;
        slider.onValueChanged.AddListener([&](float v) { heard.push_back(v); });
        // Out-of-range input goes to the nearer end and not a number to the minimum. The latter
        // needs its own care, since comparisons with it are false and a plain clamp can let it
        // through.
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.expected);
        EXPECT_EQ(heard.size(), c.expected != c.min ? 1u : 0u);
        // The clamped value has to be what is compared: 1.5 becomes 1, which the slider already
        // holds, though 1.5 itself differs from it.
        slider.SetValue(c.set);  // the same value again: no event
        EXPECT_EQ(heard.size(), c.expected != c.min ? 1u : 0u);
        Ui::UpdateLayout();
        // The fill's right anchor follows the normalised value across the 400 wide bar: 0.25 gives
        // 100 pixels. In the range 5 to 15 a value of 15 is (15 - 5) / 10 = 1, the full width.
        EXPECT_NEAR(fill.ScreenRect().width, 400 * slider.normalizedValue(), kEps);
    }
}

TEST(UiSlider, ValueTweenReachesItsEndAndListenersHearIt) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    auto& go = CreateGameObject("knob", &canvas.transform());
    go.AddComponent<RectTransform>();
    auto& slider = go.AddComponent<Slider>();
    slider.SetValue(1);
    // Outside the values the slider passes through, so a 0 at the end proves that the listener was
    // called.
    float last = -1;
    slider.onValueChanged.AddListener([&](float v) { last = v; });
    UiTweens::Value(slider, 0, 0.1f).SetEase(Ease::InQuint);
    // Slightly longer than the tween, so it must have finished. The value has to be exactly the
    // end value, not wherever the last frame's easing happened to fall.
    ui.driver.StepSeconds(0.125f);
    EXPECT_FLOAT_EQ(slider.value(), 0);
    EXPECT_FLOAT_EQ(last, 0);
}

TEST(UiSlider, ANewRangeClampsTheValueAndListenersHearIt) {
    struct Case {
        const char* name;
        float start;
        std::function<void(Slider&)> change;
        float expected;
        int events;
    };
    // An event is due just when the clamp moves the value. Raising the maximum to 20 leaves 8
    // where it is, so listeners hear nothing although the fill shrinks from 320 to 160 pixels.
    const Case cases[] = {
        {"a lower maximum pulls the value down", 8, [](Slider& s) { s.SetMaxValue(5); }, 5, 1},
        {"a higher maximum keeps it", 8, [](Slider& s) { s.SetMaxValue(20); }, 8, 0},
        {"a higher minimum pushes it up", 8, [](Slider& s) { s.SetMinValue(9); }, 9, 1},
        {"a maximum of 0 with the minimum 0", 8, [](Slider& s) { s.SetMaxValue(0); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture ui;
        Canvas& canvas = ui.MakeCanvas("canvas");
        RectTransform& area = ui.Element("bar", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 40});
        RectTransform& fill = ui.Element("fill", area, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
        auto& slider = area.gameObject().AddComponent<Slider>();
        slider.fillRect = fill;
        // Written to the field directly, which is part of the setup. The cases go through the
        // setters, as those are what must clamp, notify and move the fill.
        slider.maxValue = 10;
        slider.SetValueWithoutNotify(c.start);
        int events = 0;
        slider.onValueChanged.AddListener([&](float) { ++events; });
        c.change(slider);
        EXPECT_FLOAT_EQ(slider.value(), c.expected);
        EXPECT_EQ(events, c.events);
        Ui::UpdateLayout();
        // When minimum and maximum are both 0 the range has no width, and dividing by it would
        // give not a number. EXPECT_NEAR fails on that, so this line also requires a finite
        // normalised value.
        EXPECT_NEAR(fill.ScreenRect().width, 400 * slider.normalizedValue(), kEps) << "the fill follows at once";
    }
}

TEST(UiShineEffect, StopGoesBackToTheStartAndPlayStartsAfresh) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    RectTransform& rt = ui.Element("button", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100});
    auto& shine = rt.gameObject().AddComponent<UiShine>();
    shine.Stop();  // it played on being enabled
    // Set while the effect is stopped, so the next play uses them from its beginning. One cycle is
    // then 1 s: half a second of sweep and half a second of pause.
    shine.sweepTime = 0.5f;
    shine.pauseTime = 0.5f;
    // Draws with a new painter on each call, so nothing is left over from the last one. The
    // element has no graphic, which means that whatever is recorded comes from the shine.
    const auto bands = [&] {
        RecordingPainter painter;
        Ui::Draw(painter);
        return painter.ops.size();
    };
    EXPECT_EQ(bands(), 0u) << "not playing";
    shine.Play();
    ui.driver.StepSeconds(0.25f);
    EXPECT_GT(bands(), 0u) << "mid-sweep";
    // Now 0.75 s into the cycle, halfway through the pause.
    ui.driver.StepSeconds(0.5f);
    EXPECT_EQ(bands(), 0u) << "in the pause between sweeps";
    shine.Stop();
    EXPECT_FALSE(shine.isPlaying());
    EXPECT_EQ(bands(), 0u);
    shine.Play();
    // Had the old clock gone on it would stand at 0.875 s, still in the pause, and nothing would
    // be drawn. Bands at 0.125 s show that it began again from zero.
    ui.driver.StepSeconds(0.125f);
    EXPECT_GT(bands(), 0u) << "a new sweep from the start, not the pause the old one was in";
}

TEST(UiTweensText, AnEndlessYoyoOnTheAlphaBlinksAlsoWhileTimeStands) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    RectTransform& rt = ui.Element("prompt", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100});
    auto& text = rt.gameObject().AddComponent<Text>();
    text.color = {1, 0.5f, 0, 0};
    // Stops scaled time, so the tween can advance only through SetUnscaled. The scale is global
    // and is put back at the end; the checks in between are EXPECTs, which do not leave the test
    // early.
    Time::SetTimeScale(0);
    Tween blink = UiTweens::Fade(text, 1, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).SetUnscaled();
    // One leg takes 0.5 s and is linear, so a quarter-second step is half a leg: up to 0.5 and 1,
    // back through 0.5 to 0, then up again. The second rise shows that the loop goes on past its
    // first round trip.
    const float expected[] = {0.5f, 1, 0.5f, 0, 0.5f, 1};
    for (float a : expected) {
        ui.driver.StepSeconds(0.25f);
        EXPECT_NEAR(text.color.a, a, 1e-4f);
    }
    EXPECT_FLOAT_EQ(text.color.g, 0.5f) << "only the alpha moves";
    EXPECT_TRUE(blink.IsActive());
    // An endless tween does not finish by itself, so it is ended here while the text it writes to
    // still exists.
    blink.Kill();
    Time::SetTimeScale(1);
}

TEST(UiLayout, RowPlacesItsChildrenAfterARebuild) {
    struct Case {
        const char* name;
        TextAnchor alignment;
        bool controlWidth, expandWidth;
        std::vector<float> lefts;  // from the row's left edge
        float width;
        float top;  // from the row's top edge
    };
    // Padding of 10 leaves 980 x 180 inside the row. Three 200 wide cards and two gaps take 640,
    // so centring starts at 10 + 340 / 2 = 180. Expanded slots are (980 - 40) / 3 = 313.33 wide,
    // and a card keeping its own width sits 56.67 into its slot.
    const Case cases[] = {
        {"upper left, own widths", TextAnchor::UpperLeft, false, false, {10, 230, 450}, 200, 10},
        {"middle centre, own widths", TextAnchor::MiddleCenter, false, false, {180, 400, 620}, 200, 50},
        {"lower right, own widths", TextAnchor::LowerRight, false, false, {350, 570, 790}, 200, 90},
        {"expanded slots, own widths centred in them",
         TextAnchor::UpperCenter,
         false,
         true,
         {10 + 56.6667f, 343.3333f + 56.6667f, 676.6667f + 56.6667f},
         200,
         10},
        {"expanded and controlled widths",
         TextAnchor::UpperLeft,
         true,
         true,
         {10, 343.3333f, 676.6667f},
         313.3333f,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture ui;
        Canvas& canvas = ui.MakeCanvas("canvas");
        RectTransform& row = ui.Element("row", canvas, {.5f, 0}, {.5f, 0}, {.5f, 0}, {0, 0}, {1000, 200});
        auto& layout = row.gameObject().AddComponent<HorizontalLayoutGroup>();
        layout.padding = {10, 10, 10, 10};
        layout.spacing = 20;
        layout.childAlignment = c.alignment;
        layout.childControlWidth = c.controlWidth;
        layout.childForceExpandWidth = c.expandWidth;
        // Left off so that the alignment alone decides the height: a 100 high card in the 180
        // inside has 80 to spare, giving a top of 10, 50 or 90.
        layout.childForceExpandHeight = false;
        std::vector<RectTransform*> cards;
        for (int i = 0; i < 4; ++i)
            cards.push_back(
                &ui.Element("card" + std::to_string(i), row, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}));
        // Switched off in the middle of the row, where a gap left behind would show: the third
        // card has to move into the second place.
        cards[1]->gameObject().SetActive(false);  // inactive children take no place
        cards.erase(cards.begin() + 1);

        // Lays the row out at once, with no frame stepped, so the rects read below are already the
        // new ones.
        LayoutRebuilder::ForceRebuildLayoutImmediate(row);
        const Rect rowRect = row.ScreenRect();
        for (std::size_t i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE(i);
            const Rect r = cards[i]->ScreenRect();
            EXPECT_NEAR(r.x - rowRect.x, c.lefts[i], 1e-2f);
            EXPECT_NEAR(r.width, c.width, 1e-2f);
            // Since y grows upwards, the distance from the top is the difference of the two upper
            // edges, y plus height.
            EXPECT_NEAR((rowRect.y + rowRect.height) - (r.y + r.height), c.top, 1e-2f);
        }
    }
}

TEST(UiTweens, MoveAnchoredPositionsAndFadeGroupsAndGraphics) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    Image& panel = ui.Box("toast", canvas, {0, 0}, {600, 150});
    RectTransform& rt = *panel.GetComponent<RectTransform>();
    // The group sits on the canvas and the graphic is its child, so the two fades run side by side
    // on different objects and must not disturb each other.
    auto& group = canvas.gameObject().AddComponent<CanvasGroup>();
    rt.SetAnchoredPosition({0, -450});
    UiTweens::AnchorPosY(rt, 0, 0.25f);
    UiTweens::Fade(group, 0, 0.25f);
    UiTweens::Fade(panel, 0.5f, 0.25f);
    panel.color = {1, 0, 0, 1};  // the fade keeps the colour, changes only alpha
    ui.driver.StepSeconds(0.125f);
    // Halfway in time the position is checked just to lie between the ends, which keeps the test
    // independent of the default easing. At the full 0.25 s the end values must be met.
    EXPECT_GT(rt.anchoredPosition().y, -450);
    EXPECT_LT(rt.anchoredPosition().y, 0);
    ui.driver.StepSeconds(0.125f);
    EXPECT_FLOAT_EQ(rt.anchoredPosition().y, 0);
    EXPECT_NEAR(rt.transform().position().y, 960, kEps);
    EXPECT_FLOAT_EQ(group.alpha, 0);
    EXPECT_FLOAT_EQ(panel.color.a, 0.5f);
    EXPECT_FLOAT_EQ(panel.color.r, 1);
}

TEST(UiCanvas, CameraCanvasPutsItsElementsInTheCameraWorld) {
    UiFixture ui({0, 0});  // the display's nominal 540 x 960, as the camera sees it
    auto& camGo = CreateGameObject("cam");
    camGo.tag = "MainCamera";
    camGo.transform().localPosition = {2, 3, -10};
    auto& cam = camGo.AddComponent<Camera>();
    // This is half the visible height: 10 world units over the screen, here from y -2 to 8 around
    // the camera's 3.
    cam.orthographicSize = 5;
    Canvas& canvas = ui.MakeCanvas("canvas");
    canvas.renderMode = CanvasRenderMode::ScreenSpaceCamera;
    canvas.worldCamera = cam;
    RectTransform& centre = ui.Element("centre", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100});
    RectTransform& high = ui.Element("high", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 480}, {100, 100});
    Ui::UpdateLayout();
    EXPECT_NEAR(centre.transform().position().x, 2, kEps);
    EXPECT_NEAR(centre.transform().position().y, 3, kEps);
    // 480 canvas units are 240 of the 960 pixels: a quarter of the 10 visible world units.
    EXPECT_NEAR(high.transform().position().y, 5.5f, kEps);
    // The way back must agree: 5.5 in the world is pixel 480 + 240 = 720, the screen centre the
    // element itself reports. If the two differed, drawing and hit testing would part from what
    // the camera shows.
    const Vector3 onScreen = cam.WorldToScreenPoint(high.transform().position());
    EXPECT_NEAR(onScreen.y, high.ScreenCenter().y, 1e-2f);
    EXPECT_EQ(TopHit(high.ScreenCenter()), "");  // no graphic: nothing to hit
}

namespace {
// Counts its calls, standing in for a component that content wires to a button.
class ClickProbe : public Component {
public:
    int count = 0;
    void Count() { ++count; }
    std::string TypeName() const override { return "ClickProbe"; }
};
// Binds the name "Count" to the member function. The test below looks it up by that string, so the
// two spellings must stay the same.
ENGINE_REGISTER_COMPONENT(ClickProbe).Method("Count", &ClickProbe::Count);
}  // namespace

// The binding from content and the listeners from code are kept apart: the binding runs first, and
// removing the listeners leaves it in place.
TEST(UiButton, ContentBindingRunsBeforeCodeListenersAndSurvivesRemoveAll) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    auto& go = CreateGameObject("b", &canvas.transform());
    go.AddComponent<RectTransform>();
    auto& button = go.AddComponent<Button>();
    auto& probe = go.AddComponent<ClickProbe>();
    auto binding = std::make_shared<ControlEvent>();
    ASSERT_TRUE(binding->AddCall(Ref<Component>(probe), "Count"));
    button.onClick.SetBinding(binding);
    std::vector<int> seen;
    // Reads the probe's count at the moment it is called, so recording 1 rather than 0 shows that
    // the binding had already run.
    button.onClick.AddListener([&] { seen.push_back(probe.count); });
    button.onClick.AddListener([] { throw std::runtime_error("a failing listener"); });
    button.onClick.AddListener([&] { seen.push_back(-1); });
    button.onClick.Invoke();
    EXPECT_EQ(seen, (std::vector<int>{1, -1}));  // the binding ran first; a throw does not stop the rest
    // The second invoke raises the probe's count to 2, while the list keeps its two entries
    // because both recording listeners are gone.
    button.onClick.RemoveAllListeners();
    button.onClick.Invoke();
    EXPECT_EQ(probe.count, 2);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(UiContent, ElementsReadFromContentKeepTheirSettingsAndTemplatesLandWhereTheyArePut) {
    UiFixture ui;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ui_content_test";
    std::filesystem::create_directories(dir / "templates");
    // Template paths are resolved against this root, which is why the template is loaded below by
    // a relative path while the scene file is given its full one.
    Assets::SetContentRoot(dir.string());
    {
        // The streams are temporaries, so each file is flushed and closed at the end of its
        // statement, before anything reads it.
        std::ofstream(dir / "templates" / "icon.json") << R"({"name": "icon", "components": [
            {"type": "RectTransform", "settings": {"anchoredPosition": [10, 20], "sizeDelta": [64, 64]}},
            {"type": "Image", "settings": {"color": [1, 0.5, 0, 1]}}]})";
        std::ofstream(dir / "ui.json") << R"({"objects": [
            {"name": "Canvas", "components": [{"type": "Canvas", "settings": {"sortingOrder": 3}}],
             "children": [
               {"name": "title", "components": [
                 {"type": "RectTransform", "settings": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                                        "anchoredPosition": [0, -40], "sizeDelta": [0, 120]}},
                 {"type": "Text", "settings": {"text": "YOU WIN!", "fontSize": 96, "alignment": 4, "bold": true}}]}]}]})";
    }
    const auto roots = Content::LoadSceneFile((dir / "ui.json").string(), SceneManager::GetActiveScene());
    ASSERT_EQ(roots.size(), 1u);
    Transform* title = roots[0]->transform().Find("title");
    ASSERT_NE(title, nullptr);
    const auto rt = title->gameObject().GetComponent<RectTransform>();
    EXPECT_EQ(rt->anchoredPosition(), Vector2(0, -40));
    Ui::UpdateLayout();
    // The bar hangs 40 below the top edge and is 120 high, so it starts at y 1760. It is as wide
    // as the screen because its anchors span it and sizeDelta adds 0.
    ExpectRect(rt->ScreenRect(), 0, 1920 - 40 - 120, 1080, 120);
    EXPECT_NE(Content::Dump().find("YOU WIN!"), std::string::npos);

    // Instantiated at a world position: it lands there, and its anchored position follows.
    const Template icon = Assets::LoadTemplate("templates/icon.json");
    // The given world position overrides the template's own [10, 20]. Measured from the canvas
    // centre, x becomes 300 - 540 = -240.
    const Ref<GameObject> copy = Instantiate(icon, Vector3{300, 400, 0}, 0, &roots[0]->transform());
    Ui::UpdateLayout();
    EXPECT_NEAR(copy->transform().position().x, 300, kEps);
    EXPECT_NEAR(copy->transform().position().y, 400, kEps);
    EXPECT_NEAR(copy->GetComponent<RectTransform>()->anchoredPosition().x, 300 - 540, kEps);
    // Instantiated without a position: the template's anchored position holds.
    const Ref<GameObject> plain = Instantiate(icon, &roots[0]->transform());
    Ui::UpdateLayout();
    EXPECT_EQ(plain->GetComponent<RectTransform>()->anchoredPosition(), Vector2(10, 20));
    EXPECT_NEAR(plain->transform().position().x, 550, kEps);
    Content::Reset();
    std::filesystem::remove_all(dir);
}

// The UI skips placing and laying out a canvas, and the hit test, while nothing they read has changed since the
// last frame: every change below is made between frames, after a frame that laid the tree out already.
TEST(UiCache, LayoutPicksUpChangesMadeBetweenFrames) {
    // A case makes one change to a settled tree and names where the child must be a frame later.
    // The row's spacing is checked in each case as well, so a change in one place must not disturb
    // the other.
    struct Case {
        const char* name;
        std::function<void(UiFixture&, RectTransform& panel, RectTransform& child, HorizontalLayoutGroup& row)> change;
        Vector2 childCentre;  // on the screen (1080 x 1920 at scale 1, so canvas units are pixels)
    };
    const Case cases[] = {
        {"nothing", [](UiFixture&, RectTransform&, RectTransform&, HorizontalLayoutGroup&) {}, {540 - 300, 960}},
        {"the parent's size",
         [](UiFixture&, RectTransform& panel, RectTransform&, HorizontalLayoutGroup&) {
             panel.sizeDelta = {800, 400};
         },
         {540 - 400, 960}},
        {"the child's anchors",
         [](UiFixture&, RectTransform&, RectTransform& child, HorizontalLayoutGroup&) {
             // Moves both anchors from the panel's left edge to its right edge. The size and the
             // offset stay, so the child's centre goes from x 240 to 840.
             child.anchorMin = child.anchorMax = {1, .5f};
         },
         {540 + 300, 960}},
        {"the parent moved on its transform",
         [](UiFixture&, RectTransform& panel, RectTransform&, HorizontalLayoutGroup&) {
             panel.transform().localPosition.y += 100;
         },
         {540 - 300, 1060}},
        {"the screen",
         [](UiFixture&, RectTransform&, RectTransform&, HorizontalLayoutGroup&) {
             Ui::SetScreenSizeOverride({540, 960});  // half the reference: scale 0.5
         },
         {270 - 150, 480}},
        {"the row's spacing",
         [](UiFixture&, RectTransform&, RectTransform&, HorizontalLayoutGroup& row) { row.spacing = 50; },
         {540 - 300, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiFixture ui;
        Canvas& canvas = ui.MakeCanvas("canvas");
        RectTransform& panel = ui.Element("panel", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {600, 400});
        // The child sits on the panel's left edge.
        RectTransform& child = ui.Element("child", panel, {0, .5f}, {0, .5f}, {.5f, .5f}, {0, 0}, {100, 100});
        RectTransform& rowRt = ui.Element("row", canvas, {.5f, 0}, {.5f, 0}, {.5f, 0}, {0, 0}, {1000, 200});
        auto& row = rowRt.gameObject().AddComponent<HorizontalLayoutGroup>();
        // Keeps the cards at their own widths, so the distance between two neighbours' left edges
        // is simply 200 plus the spacing.
        row.childForceExpandWidth = false;
        RectTransform& first = ui.Element("first", rowRt, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100});
        RectTransform& second = ui.Element("second", rowRt, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100});
        // Two frames, so that the second one finds nothing new and may skip the layout. The change
        // then meets a tree that is in the skipped state.
        ui.driver.Step(2);
        EXPECT_NEAR(second.ScreenRect().x - first.ScreenRect().x, 200, kEps);

        c.change(ui, panel, child, row);
        ui.driver.Step();
        const Vector2 centre = child.ScreenCenter();
        EXPECT_NEAR(centre.x, c.childCentre.x, kEps);
        EXPECT_NEAR(centre.y, c.childCentre.y, kEps);
        // Converts the expected gap to pixels. On the 540 wide screen the scale is 0.5 and 200
        // units come out as 100; on the default screen the new spacing of 50 makes it 250.
        const float scale = Ui::ScreenSize().x / 1080;
        EXPECT_NEAR(second.ScreenRect().x - first.ScreenRect().x, (200 + row.spacing) * scale, kEps);
    }
}

// A row that stretches its children over it does not settle bit for bit after one layout (its sums round anew
// once the children have their new widths): two identical rows, one of them made to lay out again by a change no
// layout reads, must come out the same, as when every row was laid out every frame.
TEST(UiCache, StretchingRowIsLaidOutEveryFrame) {
    UiFixture ui;
    struct Row {
        Image* image;
        std::vector<RectTransform*> cards;
    };
    std::vector<Row> rows;
    // Two canvases with the same contents, so that a change in one leaves the other untouched and
    // the second row serves as the comparison.
    for (int i = 0; i < 2; ++i) {
        Canvas& canvas = ui.MakeCanvas("canvas" + std::to_string(i));
        RectTransform& rowRt = ui.Element("row", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {364, 200});
        // The image is there just to have a raycast flag that can be changed without touching a
        // value the layout uses.
        Row row{&rowRt.gameObject().AddComponent<Image>(), {}};
        auto& layout = rowRt.gameObject().AddComponent<HorizontalLayoutGroup>();
        layout.spacing = 10;
        layout.childControlWidth = true;
        layout.childForceExpandWidth = true;
        // Uneven widths, so that adding them up and sharing out the rest is likely to round. With
        // neat numbers a skipped layout would give the same bits and the test would prove little.
        for (float width : {32.f, 70.f, 45.f})
            row.cards.push_back(&ui.Element("card", rowRt, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {width, 50}));
        rows.push_back(row);
    }
    ui.driver.Step();
    rows[1].image->raycastTarget = false;  // read by the hit tests, not by the layout
    ui.driver.Step();
    for (std::size_t i = 0; i < rows[0].cards.size(); ++i) {
        SCOPED_TRACE(i);
        // Compares the bits of both floats of the vector at once, so even a difference in the last
        // place fails where a tolerance would hide it. The cast compiles only if the vector is
        // exactly 8 bytes.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(rows[0].cards[i]->sizeDelta),
                  std::bit_cast<std::uint64_t>(rows[1].cards[i]->sizeDelta));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(rows[0].cards[i]->anchoredPosition()),
                  std::bit_cast<std::uint64_t>(rows[1].cards[i]->anchoredPosition()));
    }
}

TEST(UiCache, StillPointerSeesWhatChangesUnderIt) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    // Spans x 740 to 940, clear of the pointer at 540, so the counts start from zero.
    Image& box = ui.Box("box", canvas, {300, 0}, {200, 200});
    PointerCounts counts;
    CountPointerOn(box.gameObject(), counts);
    HoldPointerAtCentre(ui);
    ASSERT_EQ(counts.enters, 0);

    RectTransform& rt = *box.GetComponent<RectTransform>();
    auto& group = canvas.gameObject().AddComponent<CanvasGroup>();
    // Lets the new group settle in a frame of its own; otherwise the first step would test two
    // changes at once.
    ui.driver.Step();
    RunStillPointerSteps(
        ui, counts,
        {
            {"moved under the pointer on its transform", [&] { box.transform().localPosition.x -= 300; }, 1, 0},
            {"no longer a raycast target", [&] { box.raycastTarget = false; }, 1, 1},
            {"a target again", [&] { box.raycastTarget = true; }, 2, 1},
            {"its canvas group blocks no raycasts", [&] { group.blocksRaycasts = false; }, 2, 2},
            {"the group blocks them again", [&] { group.blocksRaycasts = true; }, 3, 2},
            {"scaled to nothing",
             [&] {
                 // An element without area cannot be hit, so this counts as leaving, although its
                 // position has not changed.
                 box.transform().localScale = {0, 0, 1};
             },
             3, 3},
            {"scaled back",
             [&] {
                 box.transform().localScale = {1, 1, 1};
             },
             4, 3},
            {"anchored away",
             [&] {
                 // The anchored offset is 0 by now, so the box moves to be centred on the canvas's
                 // lower left corner, far from the pointer.
                 rt.anchorMin = rt.anchorMax = {0, 0};
             },
             4, 4},
            {"anchored back",
             [&] {
                 rt.anchorMin = rt.anchorMax = {.5f, .5f};
             },
             5, 4},
            {"the graphic disabled", [&] { box.SetEnabled(false); }, 5, 5},
            {"enabled again", [&] { box.SetEnabled(true); }, 6, 5},
            {"the screen shrinks under the still pointer",
             [&] {
                 // The pointer stays at pixel (540, 960) while the canvas scales by 3000 / 1080,
                 // about 2.78. The box is centred at x 1500 and spans about 1222 to 1778, so the
                 // pointer is no longer over it.
                 Ui::SetScreenSizeOverride({3000, 5000});
             },
             6, 6},
            {"nothing changes", [] {}, 6, 6},
        });
}

// Each canvas keeps its own last hit and the canvas order is kept: both must follow a change in one canvas only,
// a new order, and a change of an element's own state (its press scale) alone.
TEST(UiCache, StillPointerOverStackedCanvasesFollowsChangesInEachOfThem) {
    UiFixture ui;
    Canvas& low = ui.MakeCanvas("low", 0);
    Canvas& high = ui.MakeCanvas("high", 1);
    Image& under = ui.Box("under", low, {0, 0}, {200, 200});
    // Starts at x 840 to 1040, away from the pointer, so the lower canvas's box is the one hovered
    // at first.
    Image& over = ui.Box("over", high, {400, 0}, {200, 200});
    std::string hovered;
    for (Image* box : {&under, &over}) {
        auto& trigger = box->gameObject().AddComponent<EventTrigger>();
        const std::string name = box->gameObject().name;
        // The name is captured by copy because it is local to the loop body, while the hovered
        // string is shared by reference between both boxes.
        trigger.Add(EventTriggerType::PointerEnter).callback.AddListener([&, name](PointerEventData&) {
            hovered = name;
        });
        trigger.Add(EventTriggerType::PointerExit).callback.AddListener([&, name](PointerEventData&) {
            // Clears the name just if it is still this box's own. That way the result is the same
            // whether the new box hears its enter before or after the old one hears its exit.
            if (hovered == name) hovered.clear();
        });
    }
    ui.Script(R"([{"t":0,"type":"move","x":540,"y":960}])");  // the screen's centre, then the pointer stays
    ui.driver.Step(3);
    ASSERT_EQ(hovered, "under");

    struct Step {
        const char* name;
        std::function<void()> change;
        const char* hovered;  // after the next frame
    };
    RectTransform& underRect = *under.GetComponent<RectTransform>();
    // The steps build on one another. From the fifth on the upper box stays under the pointer and
    // its canvas lies below, so shrinking the lower box to nothing uncovers it; swapping the order
    // back puts it on top again.
    const Step steps[] = {
        {"the upper canvas's box comes under the pointer", [&] { over.transform().localPosition.x -= 400; }, "over"},
        {"and leaves again", [&] { over.transform().localPosition.x += 400; }, "under"},
        {"nothing changes", [] {}, "under"},
        {"it comes back", [&] { over.transform().localPosition.x -= 400; }, "over"},
        {"its canvas sorts below the other", [&] { high.sortingOrder = -1; }, "under"},
        {"the lower box's press scale alone shrinks it to nothing", [&] { underRect.SetPressScale(0); }, "over"},
        {"and restores it", [&] { underRect.SetPressScale(1); }, "under"},
        {"the canvases trade places again", [&] { high.sortingOrder = 1; }, "over"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        ui.driver.Step();
        EXPECT_EQ(hovered, s.hovered);
    }
}

// The elements' own state and their transforms' poses are followed by their change stamps: a still pointer sees
// an element that only its anchored position or its parent's pose brings under it or takes away.
TEST(UiCache, StillPointerFollowsStampedWrites) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    // Has no graphic and takes no hits itself; it is there so that the bar can be carried about by
    // its parent.
    RectTransform& holder = ui.Element("holder", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {10, 10});
    Image& bar = ui.Box("bar", holder, {300, 0}, {400, 40});  // a wide bar right of the screen's centre
    PointerCounts counts;
    CountPointerOn(bar.gameObject(), counts);
    HoldPointerAtCentre(ui);
    ASSERT_EQ(counts.enters, 0);
    RectTransform& rt = *bar.GetComponent<RectTransform>();
    // Turning the holder by 90 degrees swings the bar's offset of 300 from sideways to upwards.
    // With the holder at x 240 the bar then stands around (240, 1260), far from the pointer,
    // though nothing on the bar itself was written.
    RunStillPointerSteps(
        ui, counts,
        {
            {"its anchored position set under the pointer",
             [&] {
                 rt.SetAnchoredPosition({0, 0});
             },
             1, 0},
            {"set away again",
             [&] {
                 rt.SetAnchoredPosition({300, 0});
             },
             1, 1},
            {"its parent moved so that it lies under the pointer", [&] { holder.transform().localPosition.x -= 300; },
             2, 1},
            {"its parent turned, carrying it away", [&] { holder.transform().localRotationZ = 90; }, 2, 2},
            {"turned back", [&] { holder.transform().localRotationZ = 0; }, 3, 2},
            {"nothing changes", [] {}, 3, 2},
        });
}

// Parts that are only turned on and off, and an element that moved to another canvas, still count as changes
// for the hit test under a still pointer.
TEST(UiCache, StillPointerFollowsPartsTurnedOnAndOffAndMovedElements) {
    UiFixture ui;
    Canvas& canvas = ui.MakeCanvas("canvas");
    Canvas& other = ui.MakeCanvas("other");
    // A masked element above the screen's centre, and in it a box at the centre: clipped away.
    RectTransform& clip = ui.Element("clip", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 300}, {200, 200});
    auto& mask = clip.gameObject().AddComponent<Mask>();
    auto& group = clip.gameObject().AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    // Disabled, the group has no say, although its flag already tells it to block no raycasts. The
    // steps then flip the component's enabled state alone and never the flag.
    group.SetEnabled(false);
    Image& box = ui.Box("box", clip, {0, -300}, {100, 100});
    PointerCounts counts;
    CountPointerOn(box.gameObject(), counts);
    HoldPointerAtCentre(ui);
    ASSERT_EQ(counts.enters, 0);
    RectTransform& rt = *box.GetComponent<RectTransform>();
    RunStillPointerSteps(
        ui, counts,
        {
            {"the mask disabled", [&] { mask.SetEnabled(false); }, 1, 0},
            {"the group that blocks no raycasts enabled", [&] { group.SetEnabled(true); }, 1, 1},
            {"and disabled again", [&] { group.SetEnabled(false); }, 2, 1},
            {"nothing changes", [] {}, 2, 1},
            {"the box moved to the other canvas, away from the pointer",
             [&] {
                 // Does not keep the world pose, so the anchored position set next decides the
                 // place: 400 left of the centre, x 90 to 190. Both canvases have changed, one
                 // losing the box and the other gaining it.
                 rt.transform().SetParent(&other.transform(), false);
                 rt.SetAnchoredPosition({-400, 0});
             },
             2, 2},
            {"nothing changes there", [] {}, 2, 2},
            {"set under the pointer on the other canvas",
             [&] {
                 rt.SetAnchoredPosition({0, 0});
             },
             3, 2},
            {"the first canvas's mask enabled again, which no longer holds it", [&] { mask.SetEnabled(true); }, 3, 2},
            {"no longer a raycast target", [&] { box.raycastTarget = false; }, 3, 3},
        });
}

// A canvas over a camera follows the camera when nothing else changes: moved on its parent, or zoomed.
TEST(UiCache, CameraCanvasFollowsItsCameraAlone) {
    UiFixture ui({0, 0});  // the display's nominal 540 x 960, as the camera sees it
    auto& rig = CreateGameObject("rig");
    auto& camGo = CreateGameObject("cam", &rig.transform());
    camGo.transform().localPosition = {2, 3, -10};
    auto& cam = camGo.AddComponent<Camera>();
    cam.orthographicSize = 5;
    Canvas& canvas = ui.MakeCanvas("canvas");
    canvas.renderMode = CanvasRenderMode::ScreenSpaceCamera;
    canvas.worldCamera = cam;
    RectTransform& high = ui.Element("high", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 480}, {100, 100});
    // The frames before the first step let the canvas take the camera's pose, so what follows
    // tests that a later move or zoom is noticed without any change to the UI tree.
    ui.driver.Step(2);
    struct Step {
        const char* name;
        std::function<void()> change;
        Vector2 at;  // the element's world position: 480 canvas units are a quarter of the visible height up
    };
    // The camera's own local position stays the same when its parent moves, so its world pose must
    // be what is watched. Zooming out to 10 makes 20 units visible; a quarter of that is 5, which
    // puts the element at 3 + 5 = 8.
    const Step steps[] = {
        {"nothing", [] {}, {2, 5.5f}},
        {"the camera's parent moved", [&] { rig.transform().localPosition.x += 4; }, {6, 5.5f}},
        {"the camera zoomed out", [&] { cam.orthographicSize = 10; }, {6, 8}},
        {"nothing again", [] {}, {6, 8}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        ui.driver.Step();
        EXPECT_NEAR(high.transform().position().x, s.at.x, kEps);
        EXPECT_NEAR(high.transform().position().y, s.at.y, kEps);
    }
}

// A button keeps its rect transform while it lives, and finds the next one once it is gone.
TEST(UiButton, PulsesOnTheRectTransformItHasNow) {
    UiFixture ui({540, 960});
    Canvas& canvas = ui.MakeCanvas("canvas");
    Image& image = ui.Box("ok", canvas, {0, 0}, {300, 120});
    image.gameObject().AddComponent<Button>();
    ui.driver.Step();
    image.GetComponent<RectTransform>()->SetPressScale(0.5f);  // as a press would leave it: the button eases it back
    ui.driver.Step();
    // One frame eases just part of the way, so the test asks for any movement towards 1 instead of
    // a fixed value.
    EXPECT_GT(image.GetComponent<RectTransform>()->pressScale(), 0.5f);

    // A frame is run before the replacement is added, so that the removal has taken effect and the
    // new component is the only one on the object.
    Destroy(*image.GetComponent<RectTransform>());
    ui.driver.Step();
    auto& fresh = image.gameObject().AddComponent<RectTransform>();
    // The same nudge as before on the new component. A button still holding on to the old one
    // would leave this scale at 0.5.
    fresh.SetPressScale(0.5f);
    ui.driver.Step();
    EXPECT_GT(fresh.pressScale(), 0.5f);
}
