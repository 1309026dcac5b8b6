/*
 * Steps cameras, a hovering object and a particle effect through time and compares positions,
 * sizes and active states with worked values. The pan tests feed a timed pointer script to the
 * input system, so the script times and the stepped seconds have to line up. A drag of 100 pixels
 * moves the camera one unit the other way, and the expected ends follow from that and the bounds.
 * Platform kind and display size are global, so the code that changes them also sets them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/Guard.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/ParticleSystem.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"
#include "game/Scripts/Utility/CameraPan.h"
#include "game/Scripts/Utility/DisposableParticles.h"
#include "game/Scripts/Utility/DynamicCamera.h"
#include "game/Scripts/Utility/HoverUtil.h"

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

namespace {

// The board camera with its pan, driven by a scripted pointer (mouse and first touch alike).
struct PanWorld {
    engine::FrameDriver driver;
    CameraPan* pan = nullptr;

    PanWorld(Vector3 start, Vector2 min, Vector2 max) {
        auto& go = engine::CreateGameObject("Main Camera");
        go.tag = "MainCamera";
        go.AddComponent<engine::Camera>();
        go.transform().localPosition = start;
        pan = &go.AddComponent<CameraPan>();
        pan->minPosition = min;
        pan->maxPosition = max;
    }
    // Runs even when a test stops early at a failed assertion, so the next test starts on desktop
    // again.
    ~PanWorld() { engine::Platform::SetKind(engine::PlatformKind::Desktop); }
    // A failed ASSERT leaves only this helper; the calling test goes on without a loaded script.
    void Script(const std::string& json) {
        std::string error;
        ASSERT_TRUE(engine::Input::LoadScriptText(json, "test", &error)) << error;
    }
    Vector3 Position() const { return pan->transform().position(); }
};

// A pan may not touch the camera's depth, so z is compared exactly, while x and y get a tolerance.
void ExpectAt(const Vector3& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
    EXPECT_EQ(p.z, z);
}

// Press at the centre, drag by (dx, dy) pixels over a few frames, release.
std::string Drag(float dx, float dy) {
    // The move runs from 0.2 s to 0.3 s and the release comes at 0.4 s, so a caller has to step
    // past that. The end may lie off the screen: a drag of -1000 ends at x = -730.
    return R"([{"t": 0.1, "type": "down", "x": 270, "y": 480},
               {"t": 0.2, "type": "move", "x": )" +
           std::to_string(270 + dx) + R"(, "y": )" + std::to_string(480 + dy) +
           R"(, "duration": 0.1}, {"t": 0.4, "type": "up"}])";
}

}  // namespace

// The end is start minus drag / 100, limited on each axis. The drag (-1000, 900) asks for (10, -9)
// and stops at (5, -5). With minimum 2 above maximum 1, a drag of -300 asks for 3, and the minimum
// has the last word and gives 2.
TEST(CameraPanDrag, MovesAgainstTheDragInsideItsBounds) {
    struct Case {
        const char* name;
        engine::PlatformKind platform;
        Vector3 start;
        Vector2 min, max;
        Vector2 drag;  // pixels
        Vector2 end;
    };
    using engine::PlatformKind;
    const Case cases[] = {
        {"default bounds pin the camera to the origin",
         PlatformKind::Desktop,
         {3, 4, -10},
         {0, 0},
         {0, 0},
         {100, 50},
         {0, 0}},
        {"a drag right and up moves the camera left and down",
         PlatformKind::Desktop,
         {0, 0, -10},
         {-5, -5},
         {5, 5},
         {100, 200},
         {-1, -2}},
        {"a long drag stops at the bounds",
         PlatformKind::Desktop,
         {0, 0, -10},
         {-5, -5},
         {5, 5},
         {-1000, 900},
         {5, -5}},
        {"a minimum above its maximum wins", PlatformKind::Desktop, {0, 0, -10}, {2, -5}, {1, 5}, {-300, 0}, {2, 0}},
        {"one finger on a phone pans alike",
         PlatformKind::Android,
         {0, 0, -10},
         {-5, -5},
         {5, 5},
         {100, 200},
         {-1, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanWorld w(c.start, c.min, c.max);
        engine::Platform::SetKind(c.platform);
        w.Script(Drag(c.drag.x, c.drag.y));
        w.driver.StepSeconds(0.6f);
        ExpectAt(w.Position(), c.end.x, c.end.y, c.start.z);
        // Android rows are checked by position only, not by this flag.
        EXPECT_FALSE(w.pan->IsPanning() && c.platform == PlatformKind::Desktop) << "the release ends the drag";
    }
}

// The recorded pointer position has to freeze along with the camera. From 370 to 520 is 150 px,
// which takes the camera from -1 to -2.5. Had the record followed the pointer to 470 during the
// placement, only 50 px would be left and the camera would end at -1.5.
TEST(CameraPanDrag, HoldsStillWhileABuildingIsPlacedThenResumesFromTheLastPoint) {
    PanWorld w({0, 0, -10}, {-5, -5}, {5, 5});
    w.Script(R"([{"t": 0.1, "type": "down", "x": 270, "y": 480},
                 {"t": 0.2, "type": "move", "x": 370, "y": 480},
                 {"t": 0.4, "type": "move", "x": 470, "y": 480},
                 {"t": 0.6, "type": "move", "x": 520, "y": 480},
                 {"t": 0.8, "type": "up"}])");
    w.driver.StepSeconds(0.3f);
    ExpectAt(w.Position(), -1, 0, -10);
    Building::OnBuildingPlacementStart.Raise();
    EXPECT_TRUE(w.pan->IsBuildingPlacementRunning());
    w.driver.StepSeconds(0.2f);  // the pointer moved 100 px meanwhile
    ExpectAt(w.Position(), -1, 0, -10);
    Building::OnBuildingPlacementComplete.Raise();
    w.driver.StepSeconds(0.3f);
    // The drag resumes from the point recorded before the placement: 370 -> 520 px.
    ExpectAt(w.Position(), -2.5f, 0, -10);
}

// An event raised while the component is disabled is lost; enabling it again does not replay it.
TEST(CameraPanDrag, ADisabledPanHearsNoPlacement) {
    PanWorld w({0, 0, -10}, {-5, -5}, {5, 5});
    w.driver.Step();
    w.pan->SetEnabled(false);
    Building::OnBuildingPlacementStart.Raise();
    w.pan->SetEnabled(true);
    EXPECT_FALSE(w.pan->IsBuildingPlacementRunning());
}

// The size is height / width times 2.8125, so 1080 x 2400 gives 6.25 and a square screen gives
// 2.8125. The third argument is the size kept when either dimension is 0.
TEST(DynamicCameraSize, FitsTheOrthographicSizeToTheScreen) {
    struct Case {
        float width, height, expected;
    };
    const Case cases[] = {
        {1080, 1920, 5},       {1080, 2400, 6.25f}, {540, 960, 5},
        {1440, 1440, 2.8125f}, {0, 1920, 7},  // no width reported: the size stays
        {1080, 0, 7},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(DynamicCamera::SizeForScreen(c.width, c.height, 7), c.expected, 1e-4f)
            << c.width << " x " << c.height;
    }

    engine::FrameDriver driver;
    engine::Display::SetNominalSize(1080, 2400);
    auto& go = engine::CreateGameObject("Camera");
    auto& camera = go.AddComponent<engine::Camera>();
    go.AddComponent<DynamicCamera>();
    driver.Step();
    EXPECT_NEAR(camera.orthographicSize, 6.25f, 1e-4f);
    // The expectation above does not end the test when it fails, so the shared display size is set
    // back either way.
    engine::Display::SetNominalSize(540, 960);
}

// Samples taken while the object moves use loose bounds, since the exact height depends on the
// frame. The parent stands at x = 10, so a motion written in world space would show up as x = 0.
TEST(HoverUtilMotion, MovesToTheFarPointAndBackWithPausesForEver) {
    engine::FrameDriver driver;
    auto& parent = engine::CreateGameObject("Parent");
    parent.transform().localPosition = {10, 0, 0};
    auto& go = engine::CreateGameObject("Hand", &parent.transform());
    auto& hover = go.AddComponent<HoverUtil>();
    hover.minPos = {0, 0, 0};
    hover.maxPos = {0, 1, 0};
    driver.Step();
    const auto y = [&] { return go.transform().localPosition.y; };
    driver.StepSeconds(0.4f);
    EXPECT_NEAR(y(), 1, 1e-3f);
    driver.StepSeconds(0.125f);  // resting at the far point
    EXPECT_NEAR(y(), 1, 1e-3f);
    driver.StepSeconds(0.4f);
    EXPECT_LT(y(), 0.1f);
    driver.StepSeconds(0.6f);  // the next loop is on its way up again
    EXPECT_GT(y(), 0.5f);
    EXPECT_NEAR(go.transform().position().x, 10, 1e-4f) << "local positions, in the parent's space";
    // Destroyed in the middle of its endless loop: the motion has to end with its object and
    // record no fault in the next second.
    engine::DestroyImmediate(go);
    driver.StepSeconds(1);
    EXPECT_EQ(engine::FaultCount(), 0);
}

// The effect lives 0.5 s, so it is still active at 0.45 s and back in the pool at 0.55 s.
TEST(DisposableParticlesPool, PlaysThenGoesBackToThePoolAfterItsDuration) {
    engine::FrameDriver driver;
    auto& pool = engine::CreateGameObject("ObjectPool").AddComponent<ObjectPool>();
    auto& board = engine::CreateGameObject("Board");
    board.transform().localPosition = {2, 3, 0};
    engine::GameObject* fx = nullptr;
    {
        engine::CreationBatch batch;
        fx = &engine::CreateGameObject("HitFx", &board.transform());
        fx->transform().localPosition = {1, 1, 0};
        auto& ps = fx->AddComponent<engine::ParticleSystem>();
        ps.duration = 0.5f;
        // Switched off so that the playing seen after the batch is the doing of
        // DisposableParticles.
        ps.playOnAwake = false;
        fx->AddComponent<DisposableParticles>();
    }
    const Ref<engine::ParticleSystem> ps = fx->GetComponent<engine::ParticleSystem>();
    EXPECT_TRUE(ps->isPlaying());
    driver.StepSeconds(0.45f);
    EXPECT_TRUE(fx->activeSelf());
    driver.StepSeconds(0.1f);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_FALSE(ps->isPlaying()) << "stopped when the pool deactivates it";
    // Indexing adds an empty entry for an unknown name, so a return that never happened shows as
    // size 0.
    ASSERT_EQ(pool.objectsPool["HitFx"].size(), 1u);
    EXPECT_EQ(fx->transform().parent(), nullptr);

    // Handed out again, it plays again and returns again.
    const Ref<engine::GameObject> again = pool.GetObject(*fx, true, {0, 0, 0}, 0);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->GetComponent<engine::ParticleSystem>()->isPlaying());
    driver.StepSeconds(0.55f);
    EXPECT_FALSE(again->activeSelf());
    EXPECT_EQ(engine::FaultCount(), 0);
}
