/*
 * Runs cameras, sprites, overlays, particles, trails and gizmos through whole frames and checks
 * pixels or component state. Pixel tests build an OffscreenFixture, add objects and call Shot,
 * which steps the world, saves a PNG and loads it back for GetPixel. The display, the overlays and
 * the gizmo switch are reached by static calls, not through the fixture, so tests undo what they
 * set there. Camera conversions, particles and floating numbers need no display and run on a bare
 * FrameDriver.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/FloatingNumber.h"
#include "engine/render/Gizmos.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"

using namespace engine;

namespace {

// Alpha is not compared. The default tolerance of 0.03 is about 7 steps of an 8-bit channel, which
// leaves room for values such as 0.5 that fall between two steps.
void ExpectColorNear(Color got, Color want, float tol = 0.03f) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
}

// A world with a main camera over a small offscreen target: 100 x 200 pixels, orthographic size 1, so one world
// unit is 100 pixels and the origin is the screen's centre.
struct OffscreenFixture {
    // Declared first, so it exists before the constructor creates the camera's object and is
    // destroyed only after the destructor has closed the display.
    FrameDriver driver;
    Ref<Camera> camera;
    explicit OffscreenFixture(int w = 100, int h = 200, float orthoSize = 1) {
        std::string error;
        EXPECT_TRUE(Display::OpenOffscreen(w, h, &error)) << error;
        GameObject& go = CreateGameObject("Main Camera");
        go.tag = "MainCamera";
        Camera& cam = go.AddComponent<Camera>();
        cam.orthographicSize = orthoSize;
        // Tests read black as "nothing was drawn here", so sprites and overlays must use other
        // colours.
        cam.backgroundColor = {0, 0, 0, 1};
        camera = cam;
    }
    ~OffscreenFixture() { Display::Close(); }

    // The texture is white, so the tint alone sets the colour seen. With the default fixture a
    // sprite pixel is a screen pixel: 20 px at the origin covers 40 to 60 across and 90 to 110 up.
    // The returned renderer can still be changed before Shot.
    SpriteRenderer& AddSprite(const char* name, Vector3 pos, Color color, int order = 0, int px = 20) {
        GameObject& go = CreateGameObject(name);
        go.transform().SetPosition(pos);
        auto& sr = go.AddComponent<SpriteRenderer>();
        sr.sprite = Sprite::CreateSolid(px, px, Color::white());
        sr.color = color;
        sr.sortingOrder = order;
        return sr;
    }
    // Renders one frame and reads it back through a PNG, as --screenshot does.
    std::shared_ptr<Sprite> Shot() {
        driver.Step();
        // One file per process: ctest runs the tests side by side.
        const auto path =
            (std::filesystem::temp_directory_path() / ("render_test_shot_" + std::to_string(::getpid()) + ".png"))
                .string();
        std::string error;
        EXPECT_TRUE(Display::SaveScreenshot(path, &error)) << error;
        // Rows count from the bottom in the loaded picture, so a larger y is higher on the screen.
        // A failed load returns null; gtest's ASSERT macros cannot be used in a function that
        // returns a value, so the callers stop on a null picture themselves.
        auto img = Sprite::Load(path, &error);
        EXPECT_TRUE(img) << error;
        std::remove(path.c_str());
        return img;
    }
};

class LineGizmo : public Component {
public:
    // From x = -1 to 1 the line is 200 pixels long in the default fixture, so it crosses the full
    // 100 pixel width at mid height.
    void OnDrawGizmos() override { Gizmos::DrawLine({-1, 0, 0}, {1, 0, 0}, Color{0, 1, 1, 1}); }
};

}  // namespace

TEST(Camera, ScreenAndWorldRoundTrip) {
    FrameDriver driver;  // no display: the nominal 540 x 960 screen
    GameObject& go = CreateGameObject("cam");
    go.transform().SetPosition({3, -2, -10});
    Camera& cam = go.AddComponent<Camera>();
    cam.orthographicSize = 8;
    ASSERT_EQ(Display::ScreenSize(), Vector2Int(540, 960));

    // The screen's centre is the camera's position; the top edge is orthographicSize above it.
    const Vector3 centre = cam.ScreenToWorldPoint({270, 480, 0});
    EXPECT_NEAR(centre.x, 3, 1e-4);
    EXPECT_NEAR(centre.y, -2, 1e-4);
    EXPECT_NEAR(cam.ScreenToWorldPoint({270, 960, 0}).y, -2 + 8, 1e-4);
    EXPECT_NEAR(cam.ScreenToWorldPoint({540, 480, 0}).x, 3 + 8 * 540.f / 960.f, 1e-4);

    // The last point lies outside the screen on both axes: neither conversion may clamp. The scale
    // is 960 / 16 = 60 pixels per unit, so x = 12.5 becomes 3 + (12.5 - 270) / 60, about -1.29,
    // and must come back as 12.5.
    for (const Vector3 s : {Vector3{0, 0, 0}, Vector3{540, 960, 0}, Vector3{12.5f, 700, 0}, Vector3{-40, 1200, 0}}) {
        const Vector3 back = cam.WorldToScreenPoint(cam.ScreenToWorldPoint(s));
        EXPECT_NEAR(back.x, s.x, 1e-3);
        EXPECT_NEAR(back.y, s.y, 1e-3);
    }
    EXPECT_TRUE(Camera::main().IsSameAs(Ref<Camera>(cam)));
    // An inactive object's camera no longer counts as the main one, and with no other camera the
    // reference is empty.
    go.SetActive(false);
    EXPECT_FALSE(Camera::main());
}

TEST(Render, OffscreenShotHasTheScreenSizeAndTheSpriteAtItsPlace) {
    OffscreenFixture f;
    f.AddSprite("red", {0, 0, 0}, {1, 0, 0, 1});
    f.AddSprite("green", {0.3f, 0.6f, 0}, {0, 1, 0, 1});
    auto shot = f.Shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 100);
    EXPECT_EQ(shot->height(), 200);
    ExpectColorNear(shot->GetPixel(50, 100), {1, 0, 0});  // the origin is the centre
    ExpectColorNear(shot->GetPixel(80, 160), {0, 1, 0});  // (0.3, 0.6) world, y up
    ExpectColorNear(shot->GetPixel(50, 125), {0, 0, 0});  // the background outside both
    ExpectColorNear(shot->GetPixel(5, 5), {0, 0, 0});
}

TEST(Render, SortingOrderThenCreationOrderDecideWhatIsOnTop) {
    struct Case {
        const char* name;
        int firstOrder, secondOrder;
        Color expected;
    };
    // Both sprites cover the same spot, so the centre pixel shows which was drawn last. In the
    // last row 0 beats -3 although the blue sprite was made later.
    const Case cases[] = {
        {"higher order on top though made first", 5, 0, {1, 0, 0}},
        {"equal orders: the later one on top", 0, 0, {0, 0, 1}},
        {"lower order under though made later", 0, -3, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case: its destructor closes the display before the next case opens
        // one.
        OffscreenFixture f;
        f.AddSprite("first", {0, 0, 0}, {1, 0, 0, 1}, c.firstOrder);
        f.AddSprite("second", {0, 0, 0}, {0, 0, 1, 1}, c.secondOrder);
        auto shot = f.Shot();
        ASSERT_TRUE(shot);
        ExpectColorNear(shot->GetPixel(50, 100), c.expected);
    }
}

TEST(Render, RotationScaleFlipAndInactiveRenderers) {
    OffscreenFixture f;
    // 40 x 10 pixels wide bar; rotated 90 degrees it stands upright.
    auto& bar = f.AddSprite("bar", {0, 0, 0}, {1, 1, 1, 1});
    bar.sprite = Sprite::CreateSolid(40, 10, Color::white());
    // Without the rotation the bar would cover 30 to 70 across and 95 to 105 up, and both probes
    // below, (50, 117) and (65, 100), would fail.
    bar.transform().localRotationZ = 90;
    auto& hidden = f.AddSprite("hidden", {0, -0.6f, 0}, {1, 0, 0, 1});
    hidden.gameObject().SetActive(false);
    auto& disabled = f.AddSprite("disabled", {0, 0.6f, 0}, {1, 0, 0, 1});
    disabled.SetEnabled(false);
    auto& scaled = f.AddSprite("scaled", {0.3f, -0.6f, 0}, {0, 1, 0, 1});
    scaled.transform().localScale = {-2, 2, 1};  // 40 x 40 pixels, mirrored
    auto shot = f.Shot();
    ASSERT_TRUE(shot);
    ExpectColorNear(shot->GetPixel(50, 117), {1, 1, 1});  // upright: covers 20 px above the centre
    ExpectColorNear(shot->GetPixel(65, 100), {0, 0, 0});  // ...and not to the side
    ExpectColorNear(shot->GetPixel(50, 40), {0, 0, 0});   // inactive object: not drawn
    ExpectColorNear(shot->GetPixel(50, 160), {0, 0, 0});  // disabled renderer: not drawn
    // The sprite's centre is at pixel (80, 40) and its scaled half size is 20, so these two
    // opposite corners lie 2 pixels inside. Unscaled it would reach only 10 pixels and both would
    // be black.
    ExpectColorNear(shot->GetPixel(80 - 18, 40 + 18), {0, 1, 0});
    ExpectColorNear(shot->GetPixel(80 + 18, 40 - 18), {0, 1, 0});
}

TEST(Render, TintMultipliesAndOverlaysDrawOverTheWorld) {
    OffscreenFixture f;
    f.AddSprite("grey", {0, 0, 0}, {1, 0.5f, 0.25f, 1});
    std::vector<int> calls;
    // Registered first but with the higher number, so the expected order 10, 20 can only come from
    // sorting. The small blue square must end up over the yellow one at (5, 5).
    const int late = Renderer::AddOverlay(20, [&] {
        calls.push_back(20);
        Renderer::FillRect({0, 0, 10, 10}, {0, 0, 1, 1});
    });
    const int early = Renderer::AddOverlay(10, [&] {
        calls.push_back(10);
        Renderer::FillRoundedRect({0, 0, 30, 30}, 6, {1, 1, 0, 1});
    });
    f.driver.Step(3);
    EXPECT_TRUE(calls.empty());  // offscreen frames are drawn only when a screenshot asks
    auto shot = f.Shot();
    Renderer::RemoveOverlay(late);
    ASSERT_TRUE(shot);
    ExpectColorNear(shot->GetPixel(50, 100), {1, 0.5f, 0.25f});
    EXPECT_EQ(calls, (std::vector<int>{10, 20}));
    ExpectColorNear(shot->GetPixel(5, 5), {0, 0, 1});
    ExpectColorNear(shot->GetPixel(20, 20), {1, 1, 0});
    // The corner's arc has its centre at (6, 24) and radius 6; this pixel is about 7 away from it,
    // so it stays unfilled.
    ExpectColorNear(shot->GetPixel(1, 29), {0, 0, 0});  // the rounded corner leaves the background
    // From here each step draws, so two steps add two calls of the one overlay left.
    Display::SetOffscreenEveryFrame(true);
    f.driver.Step(2);
    Display::SetOffscreenEveryFrame(false);
    Renderer::RemoveOverlay(early);
    EXPECT_EQ(calls, (std::vector<int>{10, 20, 10, 10}));  // a removed overlay draws no more
}

TEST(Render, TextAndClipping) {
    OffscreenFixture f(200, 100);
    bool measured = false;
    const int id = Renderer::AddOverlay(0, [&] {
        TextStyle style;
        style.size = 40;
        style.color = {1, 1, 1, 1};
        style.outlineWidth = 2;
        const Vector2 size = Renderer::MeasureText("88", style);
        measured = size.x > 30 && size.y > 30;
        // The text box spans both halves of the screen, so it is the clip that must keep the right
        // half dark.
        Renderer::PushClip({0, 0, 100, 100});
        Renderer::DrawText("8888888888", {0, 0, 200, 100}, style);
        Renderer::PopClip();
    });
    auto shot = f.Shot();
    Renderer::RemoveOverlay(id);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(measured);
    // The world has no sprites, so any lit pixel comes from the text.
    int litLeft = 0, litRight = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (shot->GetPixel(x, y).r > 0.5f) ++(x < 100 ? litLeft : litRight);
    EXPECT_GT(litLeft, 100);  // glyphs drawn
    EXPECT_EQ(litRight, 0);   // nothing outside the clip
}

TEST(Render, NoDisplayMeansNoDrawingAndNoFault) {
    FrameDriver driver;
    GameObject& go = CreateGameObject("cam");
    go.AddComponent<Camera>();
    // With a camera and a sprite in the world there is something to draw, so the skipped drawing
    // comes from the missing display.
    CreateGameObject("s").AddComponent<SpriteRenderer>().sprite = Sprite::CreateSolid(4, 4, Color::white());
    bool called = false;
    const int id = Renderer::AddOverlay(0, [&] { called = true; });
    driver.Step(3);
    Renderer::RemoveOverlay(id);
    EXPECT_FALSE(called);
    EXPECT_EQ(Display::mode(), Display::Mode::None);
    std::string error;
    EXPECT_FALSE(Display::SaveScreenshot("/tmp/never.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST(Sprite, LoadsPngWithSidecarAndRefusesBadFiles) {
    const std::string dir = TERRITORY_SOURCE_DIR "/content/sprites/";
    std::string error;
    auto cell = Sprite::Load(dir + "cell.png", &error);
    ASSERT_TRUE(cell) << error;
    EXPECT_EQ(cell->name, "cell");
    EXPECT_EQ(cell->pixelsPerUnit, 128);
    // World size is pixels divided by pixelsPerUnit: 128 / 128 = 1.
    EXPECT_NEAR(cell->size().x, 1, 1e-6);
    auto panel = Sprite::Load(dir + "panel.png", &error);
    ASSERT_TRUE(panel) << error;
    EXPECT_TRUE(panel->sliced());

    EXPECT_FALSE(Sprite::Load(dir + "no_such_sprite.png", &error));
    EXPECT_NE(error.find("no_such_sprite.png"), std::string::npos);
    // The name ends in .png, so the refusal has to come from the contents.
    const auto bad =
        (std::filesystem::temp_directory_path() / ("render_test_bad_" + std::to_string(::getpid()) + ".png")).string();
    {
        std::FILE* fp = std::fopen(bad.c_str(), "wb");
        std::fputs("not a png", fp);
        std::fclose(fp);
    }
    EXPECT_FALSE(Sprite::Load(bad, &error));
    std::remove(bad.c_str());

    // A sidecar's numbers must fit a float: 1e308 would become infinity.
    const auto tmp = std::filesystem::temp_directory_path() / ("render_test_side_" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
    // The picture itself is valid, so only the sidecar beside it can make the load fail.
    std::filesystem::copy_file(dir + "cell.png", tmp / "cell.png", std::filesystem::copy_options::overwrite_existing);
    // 1e308 fits a double but not a float, whose limit is about 3.4e38; 1e400 does not fit a
    // double either and gets a different message. The pivot row checks that the message names the
    // element, counted from 0.
    const std::pair<const char*, const char*> sidecars[] = {
        {R"({"pixelsPerUnit": 1e308})", "field \"pixelsPerUnit\": out-of-range value"},
        {R"({"pixelsPerUnit": 1e400})", "beyond the range of a double"},
        {R"({"pivot": [0.5, -1e39]})", "field \"pivot[1]\": out-of-range value"},
        {R"({"border": [1, 2]})", "field \"border\": expected a list of 4"},
    };
    for (const auto& [text, expected] : sidecars) {
        SCOPED_TRACE(text);
        // The temporary stream closes at the end of this statement, so the text is on file before
        // Load reads it. Each pass replaces the previous sidecar.
        std::ofstream(tmp / "cell.json") << text;
        // Otherwise a message left from the previous row could satisfy the search below.
        error.clear();
        EXPECT_FALSE(Sprite::Load((tmp / "cell.png").string(), &error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
    std::filesystem::remove_all(tmp);
}

TEST(ParticleSystem, BurstLivesForItsLifetimeAndPlayingEndsAfterDuration) {
    FrameDriver driver;
    GameObject& go = CreateGameObject("fx");
    // Enabling starts playback, so the object stays inactive until the settings are in place.
    go.SetActive(false);
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.burstCount = 8;
    ps.duration = 0.5f;
    ps.startLifetime = 0.25f;
    ps.startSpeed = 1;
    go.SetActive(true);  // plays on enable
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0) << "the burst leaves on the next update, from where the system is then";
    driver.Step();
    EXPECT_EQ(ps.particleCount(), 8);
    driver.StepSeconds(0.35f);
    EXPECT_EQ(ps.particleCount(), 0);  // every particle outlived (lifetime at most startLifetime)
    EXPECT_TRUE(ps.isPlaying());       // the duration is not over
    driver.StepSeconds(0.25f);
    EXPECT_FALSE(ps.isPlaying());

    ps.loop = true;
    ps.Play();
    // With a duration of 0.5 the loop restarts near 0.5 and 1.0 seconds. At 1.2 the newest burst
    // is about 0.2 old, under the 0.25 limit, but some of its particles may be gone, hence "more
    // than 0".
    driver.StepSeconds(1.2f);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_GT(ps.particleCount(), 0);  // loops burst again
    // Stop ends the playing but leaves living particles to age out: IsAlive holds until the last
    // is gone, within 0.25 seconds.
    ps.Stop();
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(ps.IsAlive());
    driver.StepSeconds(0.3f);
    EXPECT_FALSE(ps.IsAlive());

    ps.Play();
    go.SetActive(false);  // a disabled system stops and forgets its particles
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST(TrailRenderer, SamplesWhenDrawnAgesOutAndClears) {
    OffscreenFixture f;
    GameObject& go = CreateGameObject("shot");
    auto& trail = go.AddComponent<TrailRenderer>();
    trail.time = 0.25f;
    // The object moves 0.1 each frame, from -0.4 to 0.3, so each step offers a new place to
    // sample.
    for (int i = 0; i < 8; ++i) {
        go.transform().SetPosition({-0.4f + 0.1f * i, 0, 0});
        f.driver.Step();
    }
    EXPECT_GE(trail.positionCount(), 5);
    trail.Clear();
    EXPECT_EQ(trail.positionCount(), 0);
    // Switched off before the move to 0.5, which would otherwise be a new place to record.
    trail.emitting = false;
    go.transform().SetPosition({0.5f, 0, 0});
    f.driver.Step();
    EXPECT_EQ(trail.positionCount(), 0);  // not emitting: no new points
}

TEST(FloatingNumber, RisesFadesAndGoes) {
    FrameDriver driver;
    // The reference does not keep the object alive: it turns false once the number has removed
    // itself. A positive amount gets a plus sign in its text.
    Ref<FloatingNumber> n = FloatingNumber::Spawn({1, 2, 0}, 25, Color::green());
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text, "+25");
    n->duration = 0.5f;
    n->riseDistance = 1;
    driver.StepSeconds(0.25f);
    ASSERT_TRUE(n);
    const float y = n->transform().position().y;
    // Half the duration has passed. A steady rise would be at 2 + 0.5 = 2.5, so the number must
    // climb faster at first, yet not have reached its full height of 3.
    EXPECT_GT(y, 2.5f);
    EXPECT_LT(y, 3.f);
    EXPECT_NEAR(n->transform().position().x, 1, 1e-5);
    // About 0.55 seconds in total, past the duration of 0.5.
    driver.StepSeconds(0.3f);
    EXPECT_FALSE(n);
    EXPECT_EQ(FloatingNumber::Spawn({0, 0, 0}, -3)->text, "-3");
}

TEST(Gizmos, LinesAreDrawnOnlyWhileGizmosAreOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        OffscreenFixture f;
        CreateGameObject("gizmo").AddComponent<LineGizmo>();
        Display::SetGizmos(on);
        auto shot = f.Shot();
        // Comes before the assertion, so a missing picture cannot leave gizmos on for later tests.
        Display::SetGizmos(false);
        ASSERT_TRUE(shot);
        int cyan = 0;  // a one-pixel line on a row boundary lands on either row
        for (int y = 98; y <= 101; ++y) cyan += shot->GetPixel(20, y).g > 0.8f && shot->GetPixel(20, y).b > 0.8f;
        EXPECT_EQ(cyan > 0, on);
        EXPECT_FALSE(Gizmos::collecting());
    }
    Gizmos::DrawLine({0, 0, 0}, {1, 1, 0});  // outside the pass: ignored
}
