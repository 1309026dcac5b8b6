/*
 * These tests follow flying icons from creation to arrival: one icon alone, the fly manager that
 * sends a group from one UI element to another, and a sample manager that counts arrivals. They
 * step a world in very short frames and sample positions, scales, texts and callbacks after each
 * step, so times can be checked to within a frame or two. An icon destroys itself at the end of
 * its flight, so the tests read it before the step that removes it. The last tests cover a UI base
 * class that rebuilds layouts at frame ends and switches its object off and on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/content/detail/TemplateAsset.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "game/Scripts/FlyObject/FlyobjectManager.h"
#include "game/Scripts/UI/UiController.h"
#include "game/Scripts/UI/UiManager.h"
#include "game/SharedLibrary/FlyingObjectUI/FlyingObject.h"
#include "game/SharedLibrary/FlyingObjectUI/Sample/ObjectManager.h"
#include "game/SharedLibrary/Generic/CommonUIBehaviour.h"
#include "tests/game/FlyTestSupport.h"

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using kit::Model::FlyingObject;

namespace kit {
// Fills in the sample manager's settings directly. It has to be called before the first frame,
// when the spawn loop starts.
struct ObjectManagerProbe {
    static void Set(ObjectManager& m, engine::Template prefab, Ref<engine::Transform> spawnPoint, int count, int radius,
                    Vector2 delays, Ref<engine::Text> counter) {
        m.FlyingObjectPrefab = std::move(prefab);
        m.SpawnPoint = spawnPoint;
        m.ObjectCount = count;
        m.SpawnRadious = radius;
        m.SpawnDelayRange = delays;
        m.CounterText = counter;
    }
};
}  // namespace kit

namespace {

using flytest::IconTemplate;

// A world stepped in 1/1024 s frames (real time moves with them), on a 1080 x 1920 screen, errors kept.
struct FlyWorld {
    // 1/1024 is a power of two, so the frame time is exact in binary and adding it up doesn't
    // drift.
    engine::FrameDriver driver{1.f / 1024.f};
    std::vector<std::string> errors;
    engine::Log::Sink previous;
    FlyWorld() {
        engine::Ui::SetScreenSizeOverride({1080, 1920});
        // The sink captures this object, so it has to be replaced before the object goes; the
        // destructor does that.
        previous = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
            if (level == engine::LogLevel::Error) errors.emplace_back(line);
        });
    }
    // This body runs before the members are destroyed, so messages logged while the driver is torn
    // down go to the earlier sink and not to `errors`.
    ~FlyWorld() {
        engine::Log::SetSink(previous);
        engine::Ui::SetScreenSizeOverride({0, 0});
    }
    double now() const { return engine::Time::realtimeAsDouble(); }
};

bool Near(float a, float b, float eps = 1e-3f) { return std::abs(a - b) <= eps; }

}  // namespace

TEST(FlyingObjectFly, PopsInMovesShrinksThenCallsBackOnceAndGoes) {
    // The second pass hands over an empty function, which the icon has to accept without calling
    // it.
    for (const bool withCallback : {true, false}) {
        SCOPED_TRACE(withCallback ? "with a callback" : "without one");
        FlyWorld w;
        GameObject& go = engine::CreateGameObject("Icon");
        go.transform().localPosition = {-4, 2, 0};
        go.transform().localScale = {1, 1, 1};
        FlyingObject& icon = go.AddComponent<FlyingObject>();
        // This reference turns false when the object is destroyed. `go` is a plain reference and
        // must not be used after that, which is why the loop tests `alive` right after each step.
        Ref<GameObject> alive(&go);
        int calls = 0;
        Vector3 atCall;
        icon.Fly({6, -3, 0}, withCallback ? std::function<void()>([&] {
                     ++calls;
                     atCall = go.transform().position();
                 })
                                          : std::function<void()>());
        // The scale was 1 a moment ago, so the call itself hides the icon, before any frame has
        // passed.
        EXPECT_EQ(go.transform().localScale, Vector3(0, 0, 0)) << "invisible at the call";

        float lastScale = 0;
        Vector3 lastPosition;
        double gone = -1;
        // 2048 frames are 2 s, twice the expected flight. If the icon never goes, `gone` stays at
        // -1 and the assertion below fails instead of the loop running on.
        for (int frame = 0; frame < 2048 && gone < 0; ++frame) {
            w.driver.Step();
            if (!alive) {
                gone = w.now();
                break;
            }
            // Read on every frame while the icon exists, so after the loop these hold its final
            // state just before it was destroyed.
            lastScale = go.transform().localScale.x;
            lastPosition = go.transform().position();
            // `frame` counts from 0, so 307 steps have run here: 307 / 1024 = 0.2998 s.
            if (frame == 306) {  // 0.3 s of tweening: the pop-in has just landed
                EXPECT_TRUE(Near(lastScale, 0.7f, 0.01f)) << lastScale;
            }
        }
        ASSERT_GT(gone, 0) << "destroyed";
        EXPECT_NEAR(gone, 1.0, 0.01) << "about 1 s after the call";
        // The scale ends at 0.5, down from the 0.7 of the pop-in.
        EXPECT_TRUE(Near(lastScale, 0.5f)) << lastScale;
        EXPECT_TRUE(Near(lastPosition.x, 6) && Near(lastPosition.y, -3));
        EXPECT_EQ(calls, withCallback ? 1 : 0);
        if (withCallback) EXPECT_TRUE(Near(atCall.x, 6) && Near(atCall.y, -3)) << "called at the destination";
        EXPECT_TRUE(w.errors.empty());
    }
}

TEST(FlyingObjectFly, KillsRunningTweensWithoutCompletingThem) {
    FlyWorld w;
    GameObject& go = engine::CreateGameObject("Icon");
    FlyingObject& icon = go.AddComponent<FlyingObject>();
    bool completed = false;
    // A slow move to a distant point: completing it would put x at 100, while ten frames (about
    // 0.01 s of 5 s) barely move it.
    engine::Tweens::Move(go.transform(), {100, 100, 0}, 5).OnComplete([&] { completed = true; });
    w.driver.Step(10);
    icon.Fly({1, 0, 0}, nullptr);
    EXPECT_LT(go.transform().position().x, 10.f) << "no jump to the killed tween's end";
    // Longer than the flight of about 1 s, so the icon has finished and been destroyed; `go` isn't
    // used below.
    w.driver.StepSeconds(1.5f);
    EXPECT_FALSE(completed);
}

namespace {

// A HUD with a start and a target element, the UI manager with its coin icon, an attached controller, and the
// fly manager with its canvas and template.
struct FlightWorld : FlyWorld {
    Ref<UiManager> ui;
    Ref<FlyobjectManager> manager;
    Ref<engine::RectTransform> start, target;
    std::vector<std::string> events;

    explicit FlightWorld(bool withUi = true, bool withController = true, bool withTemplate = true) {
        if (withUi) {
            // The batch holds back the creation steps until the end of this block, so the coin
            // icon is set before they run.
            engine::CreationBatch batch;
            ui = engine::CreateGameObject("UiManager").AddComponent<UiManager>();
            ui->coinIcon = engine::Sprite::CreateSolid(4, 4, {1, 1, 0, 1}, "coin");
        }
        engine::Canvas& hud = engine::CreateGameObject("HUD").AddComponent<engine::Canvas>();
        start = Element("Start", hud, {-200, -300});
        target = Element("Target", hud, {300, 800});
        if (withController) engine::CreateGameObject("Controller").AddComponent<UiController>();
        manager = flytest::MakeFlyobjectManager(withTemplate);
        driver.Step(2);  // the controller attaches on its first frame
    }
    static Ref<engine::RectTransform> Element(const std::string& name, engine::Canvas& canvas, Vector2 at) {
        auto& rt = engine::CreateGameObject(name, &canvas.transform()).AddComponent<engine::RectTransform>();
        rt.SetAnchoredPosition(at);
        return rt;
    }
    // Icons are made as children of the manager and go when they arrive, so this is the number in
    // flight.
    std::size_t Icons() const { return manager->transform().childCount(); }
    // Both callbacks write to one list, which keeps their order relative to each other.
    void Fly(int count, FlyObjectType type = FlyObjectType::Coins) {
        manager->CreateFlyObjects(
            count, start, target, type, [this] { events.push_back("arrived"); },
            [this] { events.push_back("complete"); });
    }
};

}  // namespace

TEST(FlyobjectManagerFlight, FiveIconsComeApartAroundTheStartAndCallBack) {
    FlightWorld w;
    EXPECT_TRUE(FlyobjectManager::GetInstance().IsSameAs(w.manager));
    const Vector3 from = w.start->transform().position();
    std::vector<double> made;
    std::vector<Vector2> offsets;
    // Records the children that appeared since the last look, with their time and offset. Taking
    // made.size() as the next index works only while no icon has gone yet: five icons come within
    // 4 x 0.1 = 0.4 s, and a flight lasts about 1 s.
    const auto noteNewIcons = [&] {
        for (std::size_t i = made.size(); i < w.Icons(); ++i) {
            GameObject& icon = w.manager->transform().GetChild(i).gameObject();
            made.push_back(w.now());
            const Vector3 p = icon.transform().position();
            offsets.push_back({p.x - from.x, p.y - from.y});
            EXPECT_EQ(icon.GetComponent<engine::Image>()->sprite, w.ui->coinIcon);
        }
    };
    w.Fly(5);
    // Called before any step, so what it finds was made inside Fly itself.
    noteNewIcons();
    EXPECT_EQ(made.size(), 1u) << "the first icon is made during the call";
    double completedAt = -1, lastArrival = -1;
    std::size_t arrivals = 0;
    // At most 4 s, well above the longest run allowed below: 0.4 s of gaps, 0.1 s of wait and 1 s.
    for (int frame = 0; frame < 4096 && completedAt < 0; ++frame) {
        w.driver.Step();
        // Looks in the same frame in which an icon is made, before later frames carry it away from
        // its start offset.
        noteNewIcons();
        if (w.events.size() > arrivals && w.events.back() == "arrived") lastArrival = w.now();
        arrivals = w.events.size();
        if (!w.events.empty() && w.events.back() == "complete") completedAt = w.now();
    }
    ASSERT_EQ(made.size(), 5u);
    // The range is lopsided: -20 can be drawn, while +19 is the largest offset.
    for (const Vector2& d : offsets) {
        EXPECT_GE(d.x, -20.f);
        EXPECT_LE(d.x, 19.f);
        EXPECT_GE(d.y, -20.f);
        EXPECT_LE(d.y, 19.f);
        EXPECT_EQ(d.x, std::round(d.x)) << "whole canvas units";
    }
    // A pause is 10 to 100 ms, but it can only end on a frame, so up to one frame of 1/1024 s
    // comes on top.
    for (std::size_t i = 1; i < made.size(); ++i) {
        const double gap = made[i] - made[i - 1];
        EXPECT_GE(gap, 0.010 - 1e-9);
        EXPECT_LE(gap, 0.100 + 1.0 / 1024 + 1e-9);
    }
    EXPECT_EQ(w.events, (std::vector<std::string>{"arrived", "arrived", "arrived", "arrived", "arrived", "complete"}));
    ASSERT_GT(completedAt, 0);
    // The fifth icon is followed by a pause of 10 to 100 ms as well, and 1 s comes after it: 1.010
    // to 1.100 s. Each of the two waits may run over by a frame.
    const double afterLast = completedAt - made.back();
    EXPECT_GE(afterLast, 1.010 - 1e-6) << "1 s after the wait that follows the last icon";
    EXPECT_LE(afterLast, 1.100 + 2.0 / 1024);
    EXPECT_LT(lastArrival, completedAt);
    EXPECT_EQ(w.Icons(), 0u) << "every icon destroyed itself";
    EXPECT_TRUE(w.errors.empty());
}

TEST(FlyobjectManagerFlight, EdgeCounts) {
    struct Case {
        const char* name;
        int count;
        FlyObjectType type;
    };
    const Case cases[] = {
        {"none", 0, FlyObjectType::Coins},
        {"negative", -3, FlyObjectType::Coins},
        {"another reward kind has no sprite", 1, static_cast<FlyObjectType>(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightWorld w;
        w.Fly(c.count, c.type);
        if (c.count > 0) {
            // The first icon is made during the call, so it can be examined before any step.
            ASSERT_EQ(w.Icons(), 1u);
            EXPECT_EQ(w.manager->transform().GetChild(0).gameObject().GetComponent<engine::Image>()->sprite, nullptr);
        } else {
            EXPECT_EQ(w.Icons(), 0u);
        }
        const double called = w.now();
        double completedAt = -1;
        for (int frame = 0; frame < 3000 && completedAt < 0; ++frame) {
            w.driver.Step();
            if (!w.events.empty() && w.events.back() == "complete") completedAt = w.now();
        }
        // With no icon there is no pause either, just the final 1 s, give or take two frames. The
        // completion call comes even when nothing flew.
        if (c.count <= 0) EXPECT_NEAR(completedAt - called, 1.0, 2.0 / 1024);
        EXPECT_EQ(w.events.back(), "complete");
    }
}

TEST(FlyobjectManagerFlight, MissingPartsLogOneLineAndFlyNothing) {
    struct Case {
        const char* name;
        bool ui, controller, prefab;
        // Text that the single error line must contain, so that the log tells which part was
        // absent.
        const char* names;
    };
    const Case cases[] = {
        {"no UiManager", false, true, true, "no UiManager"},
        {"no controller", true, false, true, "no UI controller"},
        {"no template", true, true, false, "flyingObjectPrefab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightWorld w(c.ui, c.controller, c.prefab);
        w.Fly(3);
        // A completion call would come about 1 s after a normal request, so 1.5 s of silence shows
        // that none was scheduled.
        w.driver.StepSeconds(1.5f);
        EXPECT_EQ(w.Icons(), 0u);
        EXPECT_TRUE(w.events.empty());
        // One line for the whole request, not one for each of the three icons asked for.
        ASSERT_EQ(w.errors.size(), 1u);
        EXPECT_NE(w.errors[0].find(c.names), std::string::npos) << w.errors[0];
    }
}

TEST(FlyobjectManagerFlight, LastCreatedManagerIsTheInstanceAndKeepsItsObject) {
    FlightWorld w;
    GameObject& second = engine::CreateGameObject("Second");
    second.AddComponent<engine::Canvas>();
    // The newer manager takes over as the instance without destroying the first.
    Ref<FlyobjectManager> later = second.AddComponent<FlyobjectManager>();
    EXPECT_TRUE(FlyobjectManager::GetInstance().IsSameAs(later));
    EXPECT_TRUE(w.manager) << "the first stays";
    // An object in the persistent scene stays when another scene is loaded.
    EXPECT_EQ(w.manager->gameObject().scene(), &engine::SceneManager::PersistentScene());
}

TEST(ObjectManagerSample, CountsEveryArrivalWithAPulse) {
    struct Case {
        const char* name;
        int count;
        int radius;
    };
    // Radius 0 pins the icons to the spawn point, and radius 2 lets them scatter. With no icons
    // the label must keep its first text.
    for (const Case& c : {Case{"five at the spawn point", 5, 0}, Case{"none", 0, 0}, Case{"spread", 4, 2}}) {
        SCOPED_TRACE(c.name);
        FlyWorld w;
        engine::Canvas& canvas = engine::CreateGameObject("Canvas").AddComponent<engine::Canvas>();
        auto& label = engine::CreateGameObject("Counter", &canvas.transform()).AddComponent<engine::RectTransform>();
        Ref<engine::Text> text = label.gameObject().AddComponent<engine::Text>();
        // A text that is never a count, so the list of shown texts reveals whether a 0 was
        // written.
        text->text = "-";
        GameObject& spawn = engine::CreateGameObject("SpawnPoint");
        spawn.transform().localPosition = {3, 4, 7};
        GameObject& go = engine::CreateGameObject("Manager");
        kit::ObjectManager& sample = go.AddComponent<kit::ObjectManager>();
        kit::ObjectManagerProbe::Set(sample, IconTemplate(false), spawn.transform(), c.count, c.radius,
                                     {0.0015f, 0.0015f}, text);
        w.driver.Step();  // first frame: the spawn loop starts
        std::vector<std::string> shown;
        bool pulsed = false;
        std::size_t seen = 0;  // icons looked at where they appeared (in the frame they were made)
        for (int frame = 0; frame < 3000; ++frame) {
            // Looks at new icons before the next step moves them. As in the flight test, the index
            // works because all icons are made long before the first one goes.
            for (std::size_t i = seen; i < go.transform().childCount(); ++i) {
                const Vector3 p = go.transform().GetChild(i).position();
                EXPECT_LE(std::abs(p.x - 3), static_cast<float>(c.radius) + 0.01f);
                EXPECT_LE(std::abs(p.y - 4), static_cast<float>(c.radius) + 0.01f);
                EXPECT_EQ(p.z, 0.f) << "the depth is dropped";
                ++seen;
            }
            w.driver.Step();
            // Adds a text only when it changes, which turns thousands of frames into the sequence
            // "-", "1", "2" and so on.
            if (shown.empty() || shown.back() != text->text) shown.push_back(text->text);
            // The pulse is on the manager's own scale, not the label's. It is remembered because
            // the scale may be back at 1 by the last frame.
            pulsed = pulsed || go.transform().localScale.x < 0.99f;
        }
        EXPECT_EQ(seen, static_cast<std::size_t>(c.count));
        std::vector<std::string> expected{"-"};
        for (int i = 1; i <= c.count; ++i) expected.push_back(std::to_string(i));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(sample.currentValue(), c.count);
        EXPECT_EQ(pulsed, c.count > 0);
        EXPECT_EQ(go.transform().childCount(), 0u);
        EXPECT_TRUE(w.errors.empty());
    }
}

namespace {

// Opens members of the base class to the tests and makes the rebuild request from inside a frame.
class Rebuilding : public kit::CommonUIBehaviour {
public:
    bool requestInUpdate = false;
    bool taskDoneAtReturn = false;
    std::uint64_t countAfterCall = 0;
    using CommonUIBehaviour::RebuildAllRects;
    using CommonUIBehaviour::RectTransform;
    // Clearing the flag first gives one request per setting. The count is read straight after the
    // call, before the end of the frame, to show that the call itself rebuilt nothing.
    void Update() override {
        if (!requestInUpdate) return;
        requestInUpdate = false;
        taskDoneAtReturn = RebuildAllRects().IsCompleted();
        countAfterCall = engine::LayoutRebuilder::ForcedRebuildCount();
    }
};

}  // namespace

TEST(CommonUIBehaviour, RebuildsTheSameGroupsAtTwoFrameEnds) {
    FlyWorld w;
    engine::Canvas& canvas = engine::CreateGameObject("Canvas").AddComponent<engine::Canvas>();
    auto& panel = engine::CreateGameObject("Panel", &canvas.transform()).AddComponent<engine::RectTransform>();
    Rebuilding& ui = panel.gameObject().AddComponent<Rebuilding>();
    panel.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
    auto& row = engine::CreateGameObject("Row", &panel.transform()).AddComponent<engine::RectTransform>();
    row.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
    auto& hidden = engine::CreateGameObject("Hidden", &panel.transform()).AddComponent<engine::RectTransform>();
    // A third layout group under the panel, inactive and so not to be counted.
    hidden.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
    hidden.gameObject().SetActive(false);
    w.driver.Step();
    EXPECT_TRUE(ui.RectTransform().IsSameAs(Ref<engine::RectTransform>(panel)));

    // The counter is a running total, so the checks below compare differences.
    const std::uint64_t before = engine::LayoutRebuilder::ForcedRebuildCount();
    ui.requestInUpdate = true;
    w.driver.Step();
    EXPECT_TRUE(ui.taskDoneAtReturn);
    EXPECT_EQ(ui.countAfterCall, before) << "nothing during the call";
    EXPECT_EQ(engine::LayoutRebuilder::ForcedRebuildCount() - before, 2u) << "the panel and its active row, at once";
    // Added between the two frame ends. If the groups were collected again for the second pass,
    // the total would be 2 + 3 = 5; 4 shows that the list from the request is reused.
    auto& late = engine::CreateGameObject("Late", &panel.transform()).AddComponent<engine::RectTransform>();
    late.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
    w.driver.Step();
    EXPECT_EQ(engine::LayoutRebuilder::ForcedRebuildCount() - before, 4u) << "the same two again, not the late one";
    // Further frames add nothing: a request means two passes and no more.
    w.driver.Step(3);
    EXPECT_EQ(engine::LayoutRebuilder::ForcedRebuildCount() - before, 4u);

    panel.gameObject().SetActive(false);
    // The task is complete here too, so a caller that waits for it isn't left hanging.
    EXPECT_TRUE(ui.RebuildAllRects().IsCompleted());
    w.driver.Step(3);
    EXPECT_EQ(engine::LayoutRebuilder::ForcedRebuildCount() - before, 4u) << "an inactive object rebuilds nothing";
}

TEST(CommonUIBehaviour, ResetCanvasSwitchesTheObjectOffForOneMillisecond) {
    FlyWorld w;
    GameObject& go = engine::CreateGameObject("Panel");
    Rebuilding& ui = go.AddComponent<Rebuilding>();
    w.driver.Step();
    ui.ResetCanvas();
    EXPECT_FALSE(go.activeSelf());
    // One frame is 0.977 ms and two are 1.953 ms, so the object returns on the second. The wait
    // has to run while the object itself is inactive.
    w.driver.Step();  // 1/1024 s: not yet a millisecond
    EXPECT_FALSE(go.activeSelf());
    w.driver.Step();
    EXPECT_TRUE(go.activeSelf());
}
