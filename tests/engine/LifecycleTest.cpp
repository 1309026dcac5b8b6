/*
 * Checks the order in which the engine calls components, how references and events behave once
 * objects die, and how coroutines count time. Each test makes a FrameDriver before any object,
 * adds components, then advances whole frames with Step and compares what was recorded. Probe
 * writes its calls to the shared journal, so a test that reads the journal clears it first.
 * Counter and Thrower leave it alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/routines/Routine.h"

using namespace engine;

namespace {
std::vector<std::string> journal;
std::string nextTag;  // Awake runs inside AddComponent, so the tag comes in before

class Probe : public Component {
public:
    // Read while the component is being constructed, so the value is in place before Awake can use
    // it.
    std::string tag = nextTag;
    void Awake() override { journal.push_back(tag + ".Awake"); }
    void OnEnable() override { journal.push_back(tag + ".OnEnable"); }
    void Start() override { journal.push_back(tag + ".Start"); }
    void Update() override {
        if (logUpdates) journal.push_back(tag + ".Update");
        if (spawnOnUpdate) {
            // Cleared before the spawn so that one child is made, not one per frame. The child's
            // own flag starts false.
            spawnOnUpdate = false;
            auto& go = CreateGameObject("spawned");
            nextTag = "child";
            go.AddComponent<Probe>();
        }
    }
    void OnDisable() override { journal.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(tag + ".OnDestroy"); }
    bool logUpdates = false;
    bool spawnOnUpdate = false;
};

class Thrower : public Component {
public:
    void Update() override { throw std::runtime_error("boom"); }
};
class Counter : public Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};
}  // namespace

TEST(Lifecycle, BatchRunsAllCreationStepsBeforeAnyStart) {
    FrameDriver driver;
    journal.clear();
    {
        // The batch holds back Awake and OnEnable until its scope closes, which is why tags set
        // after AddComponent still show up in the journal.
        CreationBatch batch;
        auto& a = CreateGameObject("a");
        a.AddComponent<Probe>().tag = "a";
        auto& b = CreateGameObject("b");
        b.AddComponent<Probe>().tag = "b";
        EXPECT_TRUE(journal.empty());
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    driver.Step();
    EXPECT_EQ(journal.size(), 6u);
    EXPECT_EQ(journal[4], "a.Start");
}

TEST(Lifecycle, ObjectMadeDuringUpdateStartsNextFrame) {
    FrameDriver driver;
    journal.clear();
    auto& go = CreateGameObject("p");
    nextTag = "p";
    auto& p = go.AddComponent<Probe>();
    p.spawnOnUpdate = true;
    driver.Step();
    // One step covers p's Start and then its Update, which makes the child: that runs Awake and
    // OnEnable at once, but its Start waits for the next step.
    EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "child.Awake", "child.OnEnable"}));
    driver.Step();
    EXPECT_EQ(journal.back(), "child.Start");
}

TEST(Lifecycle, RefAfterDestroyAndDestroyImmediate) {
    FrameDriver driver;
    auto& a = CreateGameObject("a");
    Ref<GameObject> ra(a);
    Ref<Probe> pa(a.AddComponent<Probe>());
    Destroy(a);
    EXPECT_TRUE(ra) << "deferred: alive until the end of the frame";
    driver.Step();
    EXPECT_FALSE(ra);
    EXPECT_FALSE(pa);
    EXPECT_THROW((void)pa->tag, MissingReference);

    auto& b = CreateGameObject("b");
    Ref<GameObject> rb(b);
    auto& child = CreateGameObject("c", &b.transform());
    Ref<GameObject> rc(child);
    DestroyImmediate(b);
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rc);
    EXPECT_TRUE(rb == Ref<GameObject>(rb)) << "identity survives death";
}

TEST(Lifecycle, ThrowingUpdateIsLoggedAndOthersGoOn) {
    FrameDriver driver;
    std::vector<std::string> lines;
    auto old = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    auto& go = CreateGameObject("bad");
    go.AddComponent<Thrower>();
    auto& c = CreateGameObject("good").AddComponent<Counter>();
    driver.Step(3);
    // The sink writes to a local vector by reference, so the old one goes back before an ASSERT
    // can leave the test early.
    Log::SetSink(old);
    EXPECT_EQ(c.updates, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Update of Thrower on 'bad'"), std::string::npos) << lines[0];
}

TEST(Routines, SecondsAndFramesTimeline) {
    FrameDriver driver;  // 1/64 s frames
    auto& c = CreateGameObject("r").AddComponent<Counter>();
    std::vector<int> frames;
    // A coroutine made from a lambda reaches its captures through the lambda object, so body is a
    // named local that stays alive while the frames run.
    auto body = [&]() -> Routine {
        frames.push_back(Time::frameCount());
        co_await WaitForFrames{2};
        frames.push_back(Time::frameCount());
        co_await WaitForSeconds{0.25f};
        frames.push_back(Time::frameCount());
    };
    c.StartCoroutine(body());
    EXPECT_EQ(frames, std::vector<int>{0});
    driver.Step(40);
    // Frame 0 plus 2 frames gives 2; 0.25 s at 1/64 s per frame is 16 more, giving 18.
    EXPECT_EQ(frames, (std::vector<int>{0, 2, 18}));
}

TEST(Events, SubscribeAndUnsubscribeDuringDispatch) {
    FrameDriver driver;
    Event<int> ev;
    std::vector<std::string> calls;
    auto& o1 = CreateGameObject("o1").AddComponent<Counter>();
    auto& o2 = CreateGameObject("o2").AddComponent<Counter>();
    ev.Add(o1, [&](int v) {
        calls.push_back("o1:" + std::to_string(v));
        // The list changes while it is being walked: the removed o2 is no longer called, and the
        // handler added next is not called by the Raise already under way.
        ev.Remove(o2);
        ev.Add(o1, [&](int w) { calls.push_back("late:" + std::to_string(w)); });
    });
    ev.Add(o2, [&](int v) { calls.push_back("o2:" + std::to_string(v)); });
    ev.Raise(1);
    EXPECT_EQ(calls, std::vector<std::string>{"o1:1"});
    calls.clear();
    // Both handlers left belong to o1; were they still listed, Raise(2) would record o1:2 and
    // late:2.
    DestroyImmediate(o1.gameObject());
    ev.Raise(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(ev.HasListeners());
}

#include "engine/core/Registry.h"

namespace {
class Quiet : public Component {};
class CountsToo : public Counter {};
class HidesIt : public Component {
    void LateUpdate() override {}
};
}  // namespace

TEST(Lifecycle, RegistrySkipsEntryPointsATypeDoesNotOverride) {
    EXPECT_EQ(Registry::CallbackMaskOf<Quiet>(), 0u);
    EXPECT_EQ(Registry::CallbackMaskOf<Counter>(), unsigned{World::kUpdate});
    EXPECT_EQ(Registry::CallbackMaskOf<CountsToo>(), unsigned{World::kUpdate}) << "inherited override counts";
    EXPECT_NE(Registry::CallbackMaskOf<HidesIt>() & World::kLateUpdate, 0u) << "a private override still runs";

    FrameDriver driver;
    World::SetCallbackMask(typeid(Counter), 0);  // as if the type said it has no Update
    auto& skipped = CreateGameObject("a").AddComponent<Counter>();
    // Restored before the first step, yet skipped never updates: the mask counts when the
    // component is added, not when a frame runs.
    World::SetCallbackMask(typeid(Counter), World::kUpdate);
    auto& called = CreateGameObject("b").AddComponent<Counter>();
    driver.Step(2);
    EXPECT_EQ(skipped.updates, 0);
    EXPECT_EQ(called.updates, 2);
}
