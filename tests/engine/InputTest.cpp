/*
 * Checks the engine's input both ways it can be fed: raw SDL mouse events and timed JSON scripts.
 * Two components sample the mouse and primary touch in their Update, so the tests compare what
 * game code sees frame by frame, while other checks read the input state directly after stepping.
 * A fixture owns the frame driver, runs one warm-up frame and clears the script at the end,
 * because the script lives in static Input state that would outlast a test. The later tests cover
 * object lookup, gliding moves, and errors at run time and at load.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Component.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"

using namespace engine;

namespace {

// Records what it saw of the mouse and the primary touch in its Update.
class PointerReader : public Component {
public:
    struct Seen {
        bool pressed, held, released;
        Vector2 mouse;
        bool hasTouch;
        TouchPhase phase;
    };
    // One entry per Update, so after the fixture clears it, index 0 is the first frame the test
    // itself steps.
    std::vector<Seen> frames;
    void Update() override {
        frames.push_back({Mouse::leftButtonPressed(), Mouse::leftButtonHeld(), Mouse::leftButtonReleased(),
                          Mouse::position(), Touchscreen::hasTouch(), Touchscreen::primaryTouch().phase});
    }
};

// Takes y as SDL does, from the top of the window. The event is zeroed first, so fields not set
// here hold no garbage; SDL marks mouse events it makes from touches with a special `which`, and 0
// is not that mark.
SDL_Event MouseButton(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = 0;
    return e;
}

struct InputFixture {
    FrameDriver driver;
    PointerReader* a;
    PointerReader* b;
    InputFixture() {
        a = &CreateGameObject("readerA").AddComponent<PointerReader>();
        b = &CreateGameObject("readerB").AddComponent<PointerReader>();
        driver.Step();  // Start
        // Drops the warm-up frame, which would otherwise shift the indexes and counts the tests
        // rely on.
        a->frames.clear();
        b->frames.clear();
    }
    ~InputFixture() { Input::ClearScript(); }
};

}  // namespace

TEST(InputSnapshot, EveryReaderSeesThePressAndTheReleaseComesNextFrame) {
    InputFixture f;
    // A click quicker than a frame: down and up arrive between the same two frames.
    SDL_Event down = MouseButton(true, 100, 900), up = MouseButton(false, 100, 900);
    Input::FeedSdlEvent(&down);
    Input::FeedSdlEvent(&up);
    // Both events are already waiting when the first of these frames begins, so a release applied
    // at once would hide the press from Update.
    f.driver.Step(3);
    ASSERT_EQ(f.a->frames.size(), 3u);
    for (PointerReader* r : {f.a, f.b}) {
        const auto& s = r->frames;
        EXPECT_TRUE(s[0].pressed);
        EXPECT_TRUE(s[0].held);
        EXPECT_FALSE(s[0].released);
        EXPECT_FALSE(s[1].pressed);
        EXPECT_FALSE(s[1].held);
        EXPECT_TRUE(s[1].released);
        EXPECT_FALSE(s[2].pressed || s[2].held || s[2].released);
        // Window y runs down from the top; the engine's runs up from the bottom of the 960-pixel screen.
        EXPECT_NEAR(s[0].mouse.x, 100, 1e-4);
        EXPECT_NEAR(s[0].mouse.y, 60, 1e-4);
        EXPECT_FALSE(s[0].hasTouch);  // mouse events make no touches
    }
}

TEST(InputScript, DrivesMouseAndTouchThroughTheirPhases) {
    InputFixture f;  // frames of 1/64 s; the fixture's first frame ended at t = 1/64
    std::string error;
    ASSERT_TRUE(Input::LoadScriptText(R"([
        {"t": 0.05, "type": "down", "x": 270, "y": 480},
        {"t": 0.08, "type": "move", "x": 300, "y": 500},
        {"t": 0.14, "type": "up"}
    ])",
                                      "tap.json", &error))
        << error;
    // Sixteen frames. The events fall 3.2, 5.12 and 8.96 frames in, so each takes effect in a
    // frame of its own with at least one quiet frame between them, which is where the two
    // Stationary phases come from.
    f.driver.StepSeconds(0.25f);
    std::vector<TouchPhase> phases;
    int presses = 0, releases = 0;
    Vector2 lastMouse;
    for (const auto& s : f.a->frames) {
        // Runs of the same phase collapse into one entry, so the check is on the order of phases,
        // not on how many frames each lasts.
        if (s.hasTouch && (phases.empty() || phases.back() != s.phase)) phases.push_back(s.phase);
        presses += s.pressed;
        releases += s.released;
        if (s.held) lastMouse = s.mouse;
    }
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Moved,
                                               TouchPhase::Stationary, TouchPhase::Ended}));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    // Script coordinates already run up from the bottom: y stays 500 and is not flipped to 460 as
    // a window event's would be.
    EXPECT_EQ(lastMouse, Vector2(300, 500));
    EXPECT_EQ(f.a->frames.back().phase, TouchPhase::None);
    EXPECT_TRUE(Input::scriptFinished());
}

TEST(InputScript, PointsAtNamedObjectsThroughTheCameraOrAResolver) {
    InputFixture f;
    GameObject& camGo = CreateGameObject("Main Camera");
    camGo.tag = "MainCamera";
    camGo.AddComponent<Camera>().orthographicSize = 4.8f;  // 100 pixels per unit on the 960-pixel screen
    GameObject& castle = CreateGameObject("Castle");
    castle.transform().SetPosition({1, -2, 0});
    GameObject& board = CreateGameObject("Board");
    GameObject& cell = CreateGameObject("Cell_3_4", &board.transform());
    cell.transform().localPosition = {-1, 1, 0};
    GameObject& button = CreateGameObject("PlayButton");
    // Returning nullopt leaves the object to the camera projection; only the button gets a fixed
    // screen point.
    const int resolver = Input::AddPositionResolver([&](const GameObject& go) -> std::optional<Vector2> {
        if (&go == &button) return Vector2{42, 84};
        return std::nullopt;
    });
    std::string error;
    ASSERT_TRUE(Input::LoadScriptText(R"([
        {"t": 0.05, "type": "down", "at": "Castle"},
        {"t": 0.10, "type": "move", "at": "Board/Cell_3_4", "dx": 5},
        {"t": 0.15, "type": "move", "at": "PlayButton"},
        {"t": 0.20, "type": "up"}
    ])",
                                      "at.json", &error))
        << error;
    std::vector<Vector2> seen;
    for (int i = 0; i < 16; ++i) {
        f.driver.Step();
        // Keeps changes of position only. The up at 0.20 moves nothing, so it adds no fifth entry.
        if (seen.empty() || !(seen.back() == Mouse::position())) seen.push_back(Mouse::position());
    }
    Input::RemovePositionResolver(resolver);
    ASSERT_EQ(seen.size(), 4u);  // (0,0) before the first event, then the three places
    // The screen centre is (270, 480) and a unit is 100 pixels, so the castle at (1, -2) lands on
    // (370, 280).
    EXPECT_NEAR(seen[1].x, 270 + 100, 1e-3);
    EXPECT_NEAR(seen[1].y, 480 - 200, 1e-3);
    // The cell is at (-1, 1), which projects to (170, 580); dx is added in pixels after that,
    // giving x = 175.
    EXPECT_NEAR(seen[2].x, 270 - 100 + 5, 1e-3);
    EXPECT_NEAR(seen[2].y, 480 + 100, 1e-3);
    EXPECT_EQ(seen[3], Vector2(42, 84));
    // The touch ended some frames earlier, yet its last position can still be read.
    EXPECT_EQ(Touchscreen::primaryTouch().position, Vector2(42, 84));
}

TEST(InputScript, GlidesAMoveOverItsDuration) {
    InputFixture f;
    std::string error;
    // An object holding an "events" list is accepted as well as a bare list.
    ASSERT_TRUE(Input::LoadScriptText(R"({"events": [
        {"t": 0.0, "type": "down", "x": 0, "y": 0},
        {"t": 0.25, "type": "move", "x": 100, "y": 200, "duration": 0.5}
    ]})",
                                      "glide.json", &error))
        << error;
    f.driver.StepSeconds(0.5f - 1.f / 64.f);  // now t = 0.5: halfway through the glide
    EXPECT_NEAR(Mouse::position().x, 50, 1e-3);
    EXPECT_NEAR(Mouse::position().y, 100, 1e-3);
    EXPECT_TRUE(Mouse::leftButtonHeld());
    // The move's start time has passed, but the script is not finished until the glide is.
    EXPECT_FALSE(Input::scriptFinished());
    f.driver.StepSeconds(0.5f);
    // Time is now 1.0, past the glide's end at 0.75; the comparison is exact, so the glide must
    // land on its target without rounding error.
    EXPECT_EQ(Mouse::position(), Vector2(100, 200));
    EXPECT_TRUE(Input::scriptFinished());
}

TEST(InputScript, AMissingObjectIsLoggedAndItsEventSkipped) {
    InputFixture f;
    std::vector<std::string> errors;
    auto old = Log::SetSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    std::string error;
    // Loading succeeds although no such object exists: a missing name is an error of the running
    // script, not of its text.
    ASSERT_TRUE(Input::LoadScriptText(R"([{"t": 0, "type": "down", "at": "Nobody"}, {"t": 0.1, "type": "up"}])",
                                      "missing.json", &error));
    f.driver.StepSeconds(0.2f);
    // The sink writes to this test's local list, so the old one goes back once the frames have
    // run.
    Log::SetSink(old);
    // One error over the whole run: the lookup is not retried and logged again each frame.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing.json"), std::string::npos);
    EXPECT_NE(errors[0].find("Nobody"), std::string::npos);
    for (const auto& s : f.a->frames) EXPECT_FALSE(s.pressed || s.released);  // an up without a down: nothing
}

TEST(InputScript, BadScriptsAreRefusedWithTheEventNamed) {
    struct Case {
        // `name` labels the case in a failure trace; `message` is only a fragment that the error
        // must contain.
        const char* name;
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"not JSON", "[{", "not valid JSON"},
        {"not a list", R"({"t": 1})", "expected a list"},
        {"unknown type", R"([{"t": 1, "type": "tap"}])", "event 0: unknown type"},
        {"missing time", R"([{"type": "down", "x": 1, "y": 2}])", "event 0: missing \"t\""},
        {"negative time", R"([{"t": -1, "type": "up"}])", "seconds >= 0"},
        {"x without y", R"([{"t": 1, "type": "down", "x": 3}])", "both \"x\" and \"y\""},
        {"point and object", R"([{"t": 1, "type": "down", "x": 3, "y": 4, "at": "Castle"}])", "not both"},
        {"typo in a field", R"([{"t": 1, "type": "up"}, {"t": 2, "type": "down", "X": 1}])", "event 1: unknown field"},
        {"duration on a press", R"([{"t": 1, "type": "down", "x": 0, "y": 0, "duration": 1}])", "only a move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(Input::LoadScriptText(c.json, "bad.json", &error));
        EXPECT_NE(error.find("bad.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A refused script leaves none in force, even when its earlier events were valid, as in
        // the typo case.
        EXPECT_FALSE(Input::scripted());
    }
    std::string error;
    EXPECT_FALSE(Input::LoadScript("/no/such/script.json", &error));
    EXPECT_NE(error.find("/no/such/script.json"), std::string::npos);
}
