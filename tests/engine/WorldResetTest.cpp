#include <gtest/gtest.h>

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
