/*
 * Checks the game's static helpers against tables of fixed inputs: number shortening, a few
 * constants, and the pointer's position in screen and world units. The pointer table builds a new
 * PointerFixture for each case, chooses the platform, and then steps one frame, with a scripted
 * press or without, before it asks for a position. The platform kind is set statically, so the
 * fixture puts it back when it goes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/Scripts/Utility/Statics.h"

TEST(StaticsFormatNumber, ShortFormsOfCoinAmounts) {
    struct Case {
        std::int64_t num;
        const char* text;
    };
    // The unit follows from the unrounded amount: 999'999 is below a million, so it is rounded to
    // 1000 and keeps its k. Shortened amounts show at most two decimals below 100 units and one
    // from there on, with trailing zeros dropped: 12'300 gives 12.3k, 123'456 gives 123.5k.
    // Negative amounts are written out in full.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {9'999, "9,999"},
        {-12'345, "-12,345"},
        {-1'000'000'000, "-1,000,000,000"},
        {10'000, "10k"},
        {10'005, "10.01k"},  // a half goes away from zero
        {10'004, "10k"},
        {12'340, "12.34k"},
        {12'300, "12.3k"},
        {99'999, "100k"},
        {100'000, "100k"},
        {123'456, "123.5k"},
        {100'050, "100.1k"},
        {999'999, "1000k"},
        {1'000'000, "1M"},
        {2'500'000, "2.5M"},
        {1'005'000, "1.01M"},
        {9'999'999, "10M"},
        {99'999'999, "100M"},
        {100'000'000, "100M"},
        {123'456'789, "123.5M"},
        {2'147'483'647, "2147.5M"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854.8M"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        EXPECT_EQ(Statics::FormatNumber(c.num), c.text);
    }
}

TEST(StaticsValues, FixedValues) {
    EXPECT_FLOAT_EQ(Statics::goldenAspect, 9.f / 16.f);
    EXPECT_EQ(Statics::freeSpinResetTime, 86400);
    EXPECT_EQ(Statics::resetDateTime.Ticks(), 630'823'248'000'000'000);
    EXPECT_EQ(Statics::resetDateTime.KindBits(), 0u);
}

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"

namespace {
// A 540 x 960 screen under an orthographic camera at (1, 1) showing 9.6 units of height: 0.01 units a pixel.
struct PointerFixture {
    engine::FrameDriver driver;
    PointerFixture() {
        engine::Display::SetNominalSize(540, 960);
        engine::CreationBatch batch;
        auto& go = engine::CreateGameObject("Main Camera");
        go.tag = "MainCamera";
        go.transform().SetPosition({1, 1, -10});
        go.AddComponent<engine::Camera>().orthographicSize = 4.8f;
    }
    ~PointerFixture() { engine::Platform::SetKind(engine::PlatformKind::Desktop); }
    // Feeds a script of one event and steps once so that the press is seen. A failed ASSERT
    // returns from this helper alone, before the step.
    void PressAt(float x, float y) {
        std::string error;
        ASSERT_TRUE(engine::Input::LoadScriptText(
            R"([{"t": 0, "type": "down", "x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + "}]", "test",
            &error))
            << error;
        driver.Step();
    }
};

void ExpectNear(const engine::Vector3& a, const engine::Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST(StaticsPointer, PointerInScreenAndWorld) {
    struct Case {
        const char* name;
        engine::PlatformKind kind;
        bool pointer;
        engine::Vector3 screen;
    };
    const Case cases[] = {
        {"a mouse on the desktop", engine::PlatformKind::Desktop, true, {370, 680, 0}},
        {"the first touch on a phone", engine::PlatformKind::Android, true, {370, 680, 0}},
        {"a phone with no touchscreen", engine::PlatformKind::Android, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerFixture f;
        engine::Platform::SetKind(c.kind);
        if (c.pointer)
            f.PressAt(370, 680);
        else
            f.driver.Step();
        ExpectNear(Statics::GetMousePos(), c.screen);
        // Two units above the pointer, at the offset's depth; no pointer means the screen's lower-left corner.
        const engine::Vector3 world = Statics::GetMouseWorldPos({0, 2, 0});
        // The pointer is 100 pixels right of and 200 above the screen's middle (270, 480), so it
        // lies at (1 + 1, 1 + 2) = (2, 3), and the offset lifts it to y 5.
        const engine::Vector3 expected =
            c.pointer ? engine::Vector3{2, 5, 0} : engine::Vector3{1 - 2.7f, 1 - 4.8f + 2, 0};
        ExpectNear(world, expected);
        // Taking 2 off removes the first call's offset; the depth is the offset's 3, with nothing
        // of the camera's -10 in it.
        ExpectNear(Statics::GetMouseWorldPos({0.5f, 0, 3}), {expected.x + 0.5f, expected.y - 2, 3});
    }
}

TEST(StaticsPointer, NoMainCameraIsAMissingReference) {
    engine::FrameDriver driver;
    EXPECT_THROW(Statics::GetMouseWorldPos({}), engine::MissingReference);
}
