/*
 * Checks that ordinary haptics keep a minimum gap, that forced ones ignore it but restart it, and
 * that nothing plays while vibration is off. Tables of steps move the frame driver and call a
 * VibrationManager, and the result is read from the engine's list of recorded haptics. The
 * remaining tests look at the stored time of the last haptic and at what happens to a second
 * manager.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Haptics.h"
#include "game/Scripts/Utility/VibrationManager.h"

using engine::HapticImpact;

namespace {

enum class Call { PlayLight, PlayMedium, PlayHeavy, ForceLight, ForceMedium, ForceHeavy, SwitchOff, SwitchOn };

struct Step {
    int framesBefore;  // frames of 1/64 s (15.625 ms) stepped before the call
    Call call;
};

// Has no default case, so a compiler that warns about unhandled enum values points here when a
// Call is added.
void Do(VibrationManager& m, Call c) {
    switch (c) {
        case Call::PlayLight: m.PlayHapticLight(); break;
        case Call::PlayMedium: m.PlayHapticMedium(); break;
        case Call::PlayHeavy: m.PlayHapticHeavy(); break;
        case Call::ForceLight: m.PlayHapticLightForced(); break;
        case Call::ForceMedium: m.PlayHapticMediumForced(); break;
        case Call::ForceHeavy: m.PlayHapticHeavyForced(); break;
        case Call::SwitchOff: m.SetVibration(false); break;
        case Call::SwitchOn: m.SetVibration(true); break;
    }
}

// Steps once so that the manager's first frame is over before a test uses it. The time is then
// already one frame past the start.
VibrationManager& MakeManager(engine::FrameDriver& driver) {
    auto& m = engine::CreateGameObject("VibrationManager").AddComponent<VibrationManager>();
    driver.Step();
    return m;
}

}  // namespace

TEST(VibrationRateLimit, OrdinaryHapticsKeepTheGapForcedOnesDoNot) {
    using enum Call;
    using enum HapticImpact;
    struct Case {
        const char* name;
        float delay;
        std::vector<Step> steps;
        std::vector<HapticImpact> felt;
    };
    // The delay is in milliseconds and must be exceeded, not just reached: 8 frames are exactly
    // 125 ms and are dropped, 9 play. At 100 ms, 6 frames (93.75 ms) are too few and 7 (109.375
    // ms) are enough. In the forced row the second PlayLight comes 7 frames after the first but
    // only 6 after the forced one, so it is dropped.
    const Case cases[] = {
        {"the first haptic plays whatever the time", 100, {{100, PlayHeavy}}, {Heavy}},
        {"two in one frame: only the first", 100, {{3, PlayLight}, {0, PlayHeavy}, {0, PlayMedium}}, {Light}},
        {"exactly the gap later is dropped, a moment later plays",
         125,
         {{1, PlayMedium}, {8, PlayMedium}, {1, PlayMedium}},
         {Medium, Medium}},
        {"a forced haptic plays inside the gap and restarts it",
         100,
         {{1, PlayLight}, {1, ForceHeavy}, {6, PlayLight}, {1, PlayLight}},
         {Light, Heavy, Light}},
        {"forced haptics follow one another without a gap",
         100,
         {{1, ForceLight}, {0, ForceMedium}, {0, ForceHeavy}},
         {Light, Medium, Heavy}},
        {"switched off nothing plays, forced or not",
         100,
         {{1, SwitchOff}, {0, PlayLight}, {10, ForceHeavy}, {10, PlayMedium}},
         {}},
        {"switching back on does not reset the gap",
         100,
         {{1, PlayLight}, {2, SwitchOff}, {0, PlayLight}, {0, SwitchOn}, {0, PlayLight}, {5, PlayLight}},
         {Light, Light}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::FrameDriver driver;
        VibrationManager& m = MakeManager(driver);
        m.DelayBetweenVibration = c.delay;
        for (const Step& s : c.steps) {
            // A count of 0 must run no frame, so that the call falls into the same frame as the
            // one before it.
            driver.Step(s.framesBefore);
            Do(m, s.call);
        }
        EXPECT_EQ(engine::Haptics::recorded(), c.felt);
    }
}

TEST(VibrationRateLimit, DroppedCallsDoNotMoveTheClockSoAStreamPlaysOncePerGap) {
    engine::FrameDriver driver;
    VibrationManager& m = MakeManager(driver);
    std::vector<float> playedAt;
    // The first call plays at once although less than 100 ms have passed since the start, so
    // haptics come at frames 0, 7, 14 and so on to 63, which makes ten. If dropped calls moved the
    // stored time, calling in every frame would block all but the first.
    for (int frame = 0; frame < 64; ++frame) {
        const auto before = engine::Haptics::recorded().size();
        m.PlayHapticMedium();
        if (engine::Haptics::recorded().size() != before) playedAt.push_back(m.LastVibrationStarted());
        driver.Step();
    }
    // Every 7th frame: 109.375 ms is the first frame time past the 100 ms gap.
    ASSERT_EQ(playedAt.size(), 10u);
    for (std::size_t i = 1; i < playedAt.size(); ++i) EXPECT_FLOAT_EQ(playedAt[i] - playedAt[i - 1], 109.375f);
}

TEST(VibrationRateLimit, SwitchedOffCallsLeaveTheLastHapticTimeAlone) {
    engine::FrameDriver driver;
    VibrationManager& m = MakeManager(driver);
    // The -1 stands for no haptic so far, and it must survive both an ordinary and a forced call
    // while vibration is off.
    EXPECT_EQ(m.LastVibrationStarted(), -1);
    m.SetVibration(false);
    m.PlayHapticLight();
    m.PlayHapticHeavyForced();
    EXPECT_EQ(m.LastVibrationStarted(), -1);
    EXPECT_FALSE(m.IsVibrationOn());
    m.ToggleVibration(2);
    EXPECT_TRUE(m.IsVibrationOn());
    m.ToggleVibration(0);
    EXPECT_FALSE(m.IsVibrationOn());
}

TEST(VibrationManagerSingleton, ALaterManagerGoesAndTheFirstSurvivesSceneLoads) {
    engine::FrameDriver driver;
    VibrationManager& first = MakeManager(driver);
    auto& second = engine::CreateGameObject("Duplicate").AddComponent<VibrationManager>();
    // Taken before the step that removes the duplicate, since the plain reference cannot tell
    // afterwards whether its object still exists.
    const engine::Ref<VibrationManager> secondRef(second);
    driver.Step();
    EXPECT_TRUE(VibrationManager::instance.IsSameAs(engine::Ref<VibrationManager>(first)));
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(first.gameObject().scene(), &engine::SceneManager::PersistentScene());
    EXPECT_TRUE(first.IsVibrationOn());
}
