#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
int ticks = 0;

class Ticker : public Component {
public:
    void Update() override { ++ticks; }
};

// Leaves something behind when it goes: an object made while the scene it is in is being unloaded.
class Spawner : public Component {
public:
    void OnDestroy() override { CreateGameObject("left behind").AddComponent<Ticker>(); }
};
}  // namespace

// An object made while the world is torn down outlives the teardown in its scene and is freed with the scene,
// without being destroyed first; the reset that follows must not reach its memory through the world's lists.
TEST(WorldReset, ObjectMadeDuringTheTeardownDoesNotOutliveItsMemoryInTheLists) {
    {
        FrameDriver driver;
        CreateGameObject("spawner").AddComponent<Spawner>();
        driver.Step();
    }  // ResetAll: the scene is unloaded, "left behind" is made, the scene is freed, then the world is reset
    FrameDriver driver;
    ticks = 0;
    CreateGameObject("ticker").AddComponent<Ticker>();
    auto& doomed = CreateGameObject("doomed");
    doomed.AddComponent<Ticker>();
    driver.Step();
    DestroyImmediate(doomed);
    driver.Step(2);
    EXPECT_EQ(ticks, 1 + 1 + 2);
    EXPECT_EQ(World::LiveComponentCount(), 1u);
}

namespace {
// Makes a successor on its way out, `generations` times down the line.
class Heir : public Component {
public:
    int generations = 0;
    static inline std::vector<Ref<GameObject>> made;
    void OnDestroy() override {
        if (generations <= 0) return;
        auto& next = CreateGameObject("heir");
        next.AddComponent<Ticker>();
        next.AddComponent<Heir>().generations = generations - 1;
        made.emplace_back(&next);
    }
};
}  // namespace

// What objects make while their scene unloads is unloaded with it, however many rounds that takes: nothing of the
// old scene lives on in the new one, and nothing is freed while the world still updates it.
TEST(SceneUnload, ObjectsMadeWhileTheSceneUnloadsGoWithIt) {
    FrameDriver driver;
    Heir::made.clear();
    CreateGameObject("founder").AddComponent<Heir>().generations = 3;
    driver.Step();
    SceneManager::CreateEmptyScene("next", -1);
    ASSERT_EQ(Heir::made.size(), 3u);
    for (const Ref<GameObject>& heir : Heir::made) EXPECT_FALSE(heir) << "an heir outlived its scene";
    EXPECT_TRUE(SceneManager::GetActiveScene().GetRootGameObjects().empty());
    ticks = 0;
    driver.Step(2);
    SceneManager::CreateEmptyScene("after", -1);  // frees the scene retired above
    driver.Step();
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(World::LiveComponentCount(), 0u);
}
