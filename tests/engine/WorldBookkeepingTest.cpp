#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
std::vector<std::string> freed;
std::vector<std::string> gizmos;

class Marker : public Component {
public:
    ~Marker() override { freed.push_back(name); }
    void OnDrawGizmos() override { gizmos.push_back(name); }
    std::string name;
};

GameObject& Make(const std::string& name, Transform* parent = nullptr) {
    auto& go = CreateGameObject(name, parent);
    go.AddComponent<Marker>().name = name;
    return go;
}

std::vector<std::string> SceneNames() {
    std::vector<std::string> out;
    for (const auto& go : SceneManager::GetActiveScene().objects()) out.push_back(go->name);
    return out;
}
}  // namespace

// A subtree whose members are scattered through the scene's list (a child made late, another re-parented in)
// leaves it with the others in their order, and its memory goes children first.
TEST(WorldBookkeeping, DestroyingAScatteredSubtreeKeepsTheSceneOrderAndFreesChildrenFirst) {
    FrameDriver driver;
    auto& root = Make("root");
    Make("a");
    Make("child", &root.transform());
    Make("b");
    auto& adopted = Make("adopted");
    Make("c");
    adopted.transform().SetParent(&root.transform());
    Make("grandchild", &adopted.transform());
    Make("d");
    freed.clear();

    Destroy(root);
    driver.Step();
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"a", "b", "c", "d"}));
    ASSERT_EQ(freed.size(), 4u);
    // Parents go after every object below them.
    auto pos = [](const std::string& n) { return std::find(freed.begin(), freed.end(), n) - freed.begin(); };
    EXPECT_LT(pos("grandchild"), pos("adopted"));
    EXPECT_LT(pos("adopted"), pos("root"));
    EXPECT_LT(pos("child"), pos("root"));

    // Two deaths in one frame, one of them at the end of the list.
    Destroy(SceneManager::GetActiveScene().FindObject("d")->transform().gameObject());
    DestroyImmediate(*SceneManager::GetActiveScene().FindObject("a"));
    driver.Step();
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"b", "c"}));
}

// Objects taken out one by one leave places the scene's list closes later; whoever reads the list, finds an
// object or moves one to the persistent scene in between sees exactly the living ones, in creation order.
TEST(WorldBookkeeping, SceneListStaysInOrderWhileObjectsLeaveOneByOne) {
    FrameDriver driver;
    auto& parent = Make("parent");
    std::vector<GameObject*> made;
    for (int i = 0; i < 40; ++i) made.push_back(&Make("o" + std::to_string(i), i % 3 ? nullptr : &parent.transform()));
    std::vector<std::string> expected{"parent"};
    for (int i = 0; i < 40; ++i)
        if (i % 3 == 0 || i % 4) expected.push_back("o" + std::to_string(i));
    for (int i = 0; i < 40; ++i) {
        if (i % 3 == 0 || i % 4) continue;
        DestroyImmediate(*made[static_cast<std::size_t>(i)]);
        if (i == 8) {  // with holes pending
            EXPECT_EQ(SceneManager::GetActiveScene().FindObject("o10"), made[10]);
            DontDestroyOnLoad(*made[10]);
        }
    }
    std::erase(expected, "o10");
    EXPECT_EQ(SceneNames(), expected);
    DestroyImmediate(parent);
    std::erase_if(expected, [](const std::string& n) { return n == "parent" || std::stoi(n.substr(1)) % 3 == 0; });
    EXPECT_EQ(SceneNames(), expected);
    EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects().size(), expected.size());
    Application::ResetAll();
    EXPECT_TRUE(SceneNames().empty());
}

// The list of awoken components keeps holes where components died and closes them now and then; counts and
// gizmo drawing must see exactly the living ones, in creation order, before and after it is compacted.
TEST(WorldBookkeeping, ComponentListStaysRightThroughManyDeaths) {
    FrameDriver driver;
    std::vector<GameObject*> objs;
    for (int i = 0; i < 40; ++i) objs.push_back(&Make("o" + std::to_string(i)));
    const std::size_t base = World::LiveComponentCount();
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 0) {
            DestroyImmediate(*objs[i]);
        } else if (i % 4 == 1) {
            Destroy(*objs[i]);
        } else if (i % 4 == 2) {
            DestroyImmediate(*objs[i]->GetComponent<Marker>());
        } else {
            expected.push_back("o" + std::to_string(i));
        }
        if (i == 20) driver.Step();  // some of the holes are closed halfway
    }
    driver.Step();
    Make("late");
    expected.push_back("late");
    EXPECT_EQ(World::LiveComponentCount(), base - 30 + 1);
    gizmos.clear();
    World::DrawGizmos();
    EXPECT_EQ(gizmos, expected);
    for (auto* go : std::vector<GameObject*>{objs[3], objs[7]}) Destroy(*go);
    driver.Step();
    gizmos.clear();
    World::DrawGizmos();
    expected.erase(expected.begin(), expected.begin() + 2);
    EXPECT_EQ(gizmos, expected);
}

// World values are derived from the local fields as they stand: game code writes them directly, so a change to
// any ancestor must show at once in its descendants.
TEST(WorldBookkeeping, WorldPoseFollowsDirectWritesAnywhereUpTheChain) {
    FrameDriver driver;
    auto& a = CreateGameObject("a");
    auto& b = CreateGameObject("b", &a.transform());
    auto& c = CreateGameObject("c", &b.transform());
    a.transform().localPosition = {1, 2, 3};
    a.transform().localScale = {2, 2, 1};
    b.transform().localPosition = {1, 0, 0};
    b.transform().localRotationZ = 90;
    c.transform().localPosition = {1, 0, 1};
    auto near = [](const Vector3& p, const Vector3& q) {
        return std::abs(p.x - q.x) < 1e-5f && std::abs(p.y - q.y) < 1e-5f && std::abs(p.z - q.z) < 1e-5f;
    };
    // c: (1,0,1) turned 90 degrees -> (0,1,1), plus b's (1,0,0) -> (1,1,1), scaled by 2,2,1 -> (2,2,1), plus a's.
    EXPECT_TRUE(near(c.transform().position(), {3, 4, 4}));
    EXPECT_FLOAT_EQ(c.transform().rotationZ(), 90);
    a.transform().localPosition.x = 11;
    EXPECT_TRUE(near(c.transform().position(), {13, 4, 4}));
    b.transform().localRotationZ = 0;
    EXPECT_TRUE(near(c.transform().position(), {15, 2, 4}));
    a.transform().localScale = {1, 1, 1};
    EXPECT_TRUE(near(c.transform().position(), {13, 2, 4}));
    EXPECT_TRUE(near(c.transform().lossyScale(), {1, 1, 1}));

    // Setting a world position lands exactly there, and a point round-trips through a transform.
    b.transform().localRotationZ = 30;
    a.transform().localScale = {2, 0.5f, 1};
    c.transform().SetPosition({-4, 7, 2});
    EXPECT_TRUE(near(c.transform().position(), {-4, 7, 2}));
    const Vector3 p{0.25f, -3, 5};
    EXPECT_TRUE(near(b.transform().InverseTransformPoint(b.transform().TransformPoint(p)), p));
    const WorldPose pose = c.transform().worldPose();
    EXPECT_TRUE(near(pose.position, c.transform().position()));
    EXPECT_FLOAT_EQ(pose.rotationZ, c.transform().rotationZ());
    EXPECT_TRUE(near(pose.scale, c.transform().lossyScale()));
}

#include <memory>

#include "engine/core/Systems.h"
#include "engine/routines/Routine.h"

namespace {
std::vector<std::string> steps;

class Host : public Component {};

Routine Ticker(std::string name, int times) {
    for (int i = 0; i < times; ++i) {
        steps.push_back(name + std::to_string(i));
        co_await nullptr;
    }
}

bool go = false;
Routine Waiter() {
    steps.push_back("new");
    co_await WaitUntil{[] { return go; }};
    steps.push_back("new-after");
}

// Starts a new routine from inside the pass and makes its wait come true, and stops one further down the list.
Routine Spawner(Host* host, RoutineHandle* victim) {
    co_await nullptr;
    steps.push_back("spawner");
    host->StartCoroutine(Waiter());
    go = true;
    host->StopCoroutine(*victim);
}
}  // namespace

// A pass over routines resumes those there were when it began: one started meanwhile runs to its first wait at
// once and then waits for the next pass, even when that wait comes true at once; one stopped meanwhile does not
// run again.
TEST(WorldBookkeeping, RoutinePassSeesTheRoutinesItBeganWith) {
    FrameDriver driver;
    auto& host = CreateGameObject("host").AddComponent<Host>();
    RoutineHandle victim;
    steps.clear();
    go = false;
    host.StartCoroutine(Spawner(&host, &victim));
    victim = host.StartCoroutine(Ticker("victim", 5));
    EXPECT_EQ(steps, (std::vector<std::string>{"victim0"}));
    driver.Step();
    EXPECT_EQ(steps, (std::vector<std::string>{"victim0", "spawner", "new"}));
    EXPECT_FALSE(victim.IsRunning());
    driver.Step();
    EXPECT_EQ(steps, (std::vector<std::string>{"victim0", "spawner", "new", "new-after"}));
}

namespace {
std::vector<std::string> calls;
struct LateSystem final : EngineSystem {
    LateSystem() : EngineSystem(1000) {}
    void BeginFrame() override { calls.push_back("late"); }
};
struct MakerSystem final : EngineSystem {
    MakerSystem() : EngineSystem(-1000) {}
    void BeginFrame() override {
        calls.push_back("maker");
        if (!made) made = std::make_unique<LateSystem>();
    }
    std::unique_ptr<LateSystem> made;
};
}  // namespace

// A system that comes during a phase takes part from the next phase on.
TEST(WorldBookkeeping, SystemMadeDuringAPhaseJoinsTheNextOne) {
    FrameDriver driver;
    calls.clear();
    {
        MakerSystem maker;
        driver.Step();
        EXPECT_EQ(calls, (std::vector<std::string>{"maker"}));
        driver.Step();
        EXPECT_EQ(calls, (std::vector<std::string>{"maker", "maker", "late"}));
    }
    driver.Step();
    EXPECT_EQ(calls.size(), 3u) << "both gone with their owner";
}

namespace {
std::vector<std::string> updated;
// Records its Update; the first one of a frame may change the others first.
class Updater : public Component {
public:
    void Update() override {
        updated.push_back(name);
        if (onUpdate) onUpdate();
    }
    std::string name;
    std::function<void()> onUpdate;
};
}  // namespace

// An update pass calls each component that is alive, started, enabled and active when the pass reaches it, also
// when the pass before it called the very same ones and a call in this pass changes who comes next: disabling,
// enabling, deactivating, reactivating and destroying the components further down the list.
TEST(WorldBookkeeping, UpdatePassCallsWhoIsCallableWhenItGetsThere) {
    FrameDriver driver;
    std::vector<Updater*> u;
    for (const char* n : {"a", "b", "c", "d", "e", "f"}) {
        auto& c = CreateGameObject(n).AddComponent<Updater>();
        c.name = n;
        u.push_back(&c);
    }
    u[3]->SetEnabled(false);
    driver.Step();
    updated.clear();
    for (int i = 0; i < 3; ++i) driver.Step();  // the same ones, frame after frame
    EXPECT_EQ(updated,
              (std::vector<std::string>{"a", "b", "c", "e", "f", "a", "b", "c", "e", "f", "a", "b", "c", "e", "f"}));

    int frame = 0;
    u[1]->onUpdate = [&] {
        if (frame == 0) {
            u[2]->SetEnabled(false);
            u[3]->SetEnabled(true);
            u[4]->gameObject().SetActive(false);
            DestroyImmediate(*u[5]);
        } else if (frame == 1) {
            u[2]->SetEnabled(true);
            u[4]->gameObject().SetActive(true);
        }
        ++frame;
    };
    updated.clear();
    driver.Step();
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "b"})) << "d, never started, starts next frame";
    updated.clear();
    driver.Step();
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    updated.clear();
    driver.Step();
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

namespace {
struct BeginAndRender final : EngineSystem {
    BeginAndRender() : EngineSystem(-5) {}
    void BeginFrame() override { calls.push_back("a.begin"); }
    void Render() override { calls.push_back("a.render"); }
};
struct RenderOnly final : EngineSystem {
    RenderOnly() : EngineSystem(5) {}
    void Render() override { calls.push_back("b.render"); }
};
}  // namespace

// Systems left out of the phases they do not override keep every phase they do, frame after frame, in order.
TEST(WorldBookkeeping, SystemsKeepThePhasesTheyOverride) {
    FrameDriver driver;
    BeginAndRender a;
    RenderOnly b;
    calls.clear();
    for (int i = 0; i < 3; ++i) driver.Step();
    const std::vector<std::string> frame{"a.begin", "a.render", "b.render"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(calls, expected);
}
