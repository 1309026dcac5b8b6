/*
 * Checks the easing curves and single tweens against values worked out for given frames. A test
 * makes tweens on the fixture's object, steps the driver in 1/64 s frames and reads the object
 * back; most durations are whole numbers of frames, so the ends can be compared exactly. Within a
 * frame, routines resume in the update phase, then the tweens step, then waiting tasks go on, and
 * the awaiting and callback tests rest on that order. Time scale and fault count are shared by the
 * whole process, so the first is put back and the second compared with an earlier reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Time.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/routines/Routine.h"
#include "engine/routines/Task.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"

using namespace engine;

namespace {

// For values in mid-course. Ends and returns to the start are mostly compared with EXPECT_EQ,
// since a tween has to land on them exactly.
constexpr float kEps = 1e-5f;

// One object on a fresh world stepped in 1/64 s frames; a tween made before Step(n) has run n/64 s after it.
struct TweenFixture {
    // Declared first, and so constructed before the object is created and destroyed after the
    // references below.
    FrameDriver driver;
    GameObject& go = CreateGameObject("tweened");
    Transform& t = go.transform();
    void Frames(int n) { driver.Step(n); }
};

// Has no behaviour of its own; it gives the tests a component to call StartCoroutine on.
class Waiter : public Component {};

}  // namespace

TEST(Ease, CurvePointsAndOvershoot) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Examples: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, InQuint is 0.5 to the fifth power =
    // 0.03125, and InOutSine at a quarter is (1 - cos 45°) / 2 = 0.1464466.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},      {Ease::OutQuad, 0.5f, 0.75f},         {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InOutSine, 0.5f, 0.5f},     {Ease::InOutSine, 0.25f, 0.1464466f}, {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},  {Ease::OutBounce, 0.5f, 0.765625f},   {Ease::OutBounce, 0.25f, 0.47265625f},
        {Ease::InBack, 0.5f, -0.0876975f}, {Ease::OutBack, 0.5f, 1.0876975f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, kEps);
    }
    // Relies on InOutBounce being the last enumerator and on values without gaps; a curve added
    // after it would not be visited.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
        const Ease ease = static_cast<Ease>(e);
        SCOPED_TRACE(std::string(EaseName(ease)));
        // Both ends are exact for each curve: a tween's landing on its end value depends on it.
        EXPECT_EQ(EaseValue(ease, 0), 0.f);
        EXPECT_EQ(EaseValue(ease, 1), 1.f);
        EXPECT_EQ(ParseEase(EaseName(ease)), ease);
        // They start at the edges of the normal range, so they move only when a curve leaves it.
        float lo = 0, hi = 1;
        for (int i = 1; i < 100; ++i) {
            lo = std::min(lo, EaseValue(ease, i / 100.f));
            hi = std::max(hi, EaseValue(ease, i / 100.f));
        }
        const bool back = ease == Ease::InBack || ease == Ease::OutBack || ease == Ease::InOutBack;
        // Works both ways: a back curve has to go out by more than 0.05 on some side, and the
        // other curves may not.
        EXPECT_EQ(lo < -0.05f || hi > 1.05f, back) << "only the back curves leave [0, 1]";
    }
    EXPECT_LT(EaseValue(Ease::InBack, 0.3f), 0.f) << "in-back undershoots";
    EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.f) << "out-back overshoots";
    // An unknown name gives an empty optional and not some fallback curve.
    EXPECT_FALSE(ParseEase("Wobbly").has_value());
}

TEST(Tween, ValuesAtTimesWithDefaultEaseAndDelay) {
    TweenFixture f;
    int starts = 0, completes = 0, updates = 0;
    // No SetEase here: the expected values below are those of OutQuad, which makes this a check of
    // the default curve.
    Tweens::Scale(f.t, 0.f, 1.f).OnStart([&] { ++starts; }).OnUpdate([&] { ++updates; }).OnComplete([&] {
        ++completes;
    });
    // 16 frames of delay and 32 of movement: it runs from frame 16 to frame 48.
    Tween delayed = Tweens::LocalMoveX(f.t, 4.f, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear);

    struct Row {
        int frame;
        float scale;
        float x;
    };
    // OutQuad at 1/8 is 1 - (7/8)² = 0.234375. At frame 32 the move has run 16 of its 32 frames
    // from 2 to 4, which gives 3.
    const Row rows[] = {
        {8, 1 - 0.234375f, 2},  // OutQuad at 1/8: 0.234375
        {16, 1 - 0.4375f, 2},   // the delayed move begins here, from 2
        {32, 1 - 0.75f, 3},     // halfway
        {63, 1 - EaseValue(Ease::OutQuad, 63 / 64.f), 4},
        {64, 0, 4},
    };
    int at = 0;
    for (const Row& r : rows) {
        f.Frames(r.frame - at);
        at = r.frame;
        if (r.frame == 8) {
            EXPECT_TRUE(delayed.IsActive());
            EXPECT_FALSE(delayed.IsPlaying()) << "still in its delay";
            f.t.localPosition.x = 2;  // taken as the start when the delay ends
        }
        SCOPED_TRACE("frame " + std::to_string(r.frame));
        EXPECT_NEAR(f.t.localScale.x, r.scale, kEps);
        EXPECT_NEAR(f.t.localPosition.x, r.x, kEps);
        EXPECT_EQ(completes, r.frame == 64 ? 1 : 0);
    }
    EXPECT_EQ(starts, 1);
    // One OnUpdate for each frame that ran, including the last.
    EXPECT_EQ(updates, 64);
    EXPECT_EQ(f.t.localScale, Vector3::zero()) << "the end value is exact";
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    // Further frames must not run OnComplete a second time.
    f.Frames(4);
    EXPECT_EQ(completes, 1);
}

TEST(Tween, StartValueIsTakenWhenTheTweenFirstRunsAndFromValues) {
    TweenFixture f;
    f.t.localPosition = {1, 0, 0};
    Tweens::LocalMove(f.t, Vector3{3, 0, 0}, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f);
    f.t.localPosition = {2, 0, 0};  // changed after the call, before the tween runs
    f.Frames(32);                   // 0.25 s delay, then half the move
    // Halfway from 2 to 3. With the start captured at the call it would be halfway from 1 to 3,
    // which is 2.
    EXPECT_NEAR(f.t.localPosition.x, 2.5f, kEps);

    f.t.localScale = {2, 2, 2};
    // From without a value turns the tween round: it starts at the given 0.5 and runs to the scale
    // the object had, 2. Halfway is 1.25.
    Tweens::Scale(f.t, 0.5f, 0.5f).SetEase(Ease::Linear).From();
    EXPECT_EQ(f.t.localScale, (Vector3{0.5f, 0.5f, 0.5f})) << "From applies its start at once";
    f.Frames(16);
    EXPECT_NEAR(f.t.localScale.x, 1.25f, kEps);
    f.Frames(16);
    EXPECT_EQ(f.t.localScale, (Vector3{2, 2, 2}));

    // From with a value sets the start and keeps 0.7 as the end, so the current scale of 2 plays
    // no part. Halfway is 0.35.
    Tweens::Scale(f.t, 0.7f, 0.25f).SetEase(Ease::Linear).From(0.f);
    EXPECT_EQ(f.t.localScale, Vector3::zero());
    f.Frames(8);
    EXPECT_NEAR(f.t.localScale.y, 0.35f, kEps);
}

TEST(Tween, PunchEndsExactlyOnItsStart) {
    struct Case {
        const char* name;
        Vector3 punch;
        float duration;
        int vibrato;
        float elasticity;
        Ease ease;
    };
    // Mixes a negative punch, a single swing, many swings and no elasticity, and has one duration
    // that is not a whole number of frames.
    const Case cases[] = {
        {"cell take-over", {0.15f, 0.15f, 0.15f}, 0.15f, 1, 0.25f, Ease::OutBack},
        {"building placed", {0.15f, 0.15f, 0.15f}, 0.5f, 10, 2, kDefaultEase},
        {"troop bump", {-0.175f, -0.175f, -0.175f}, 0.25f, 1, 1, Ease::OutBack},
        {"no elasticity", {0.5f, 0.25f, 0}, 0.5f, 4, 0, Ease::Linear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenFixture f;
        // A start other than 1, so a punch that returned to the unit scale instead of its own
        // start would fail.
        f.t.localScale = {0.9f, 0.9f, 0.9f};
        const Vector3 start = f.t.localScale;
        bool done = false;
        Tweens::PunchScale(f.t, c.punch, c.duration, c.vibrato, c.elasticity).SetEase(c.ease).OnComplete([&] {
            done = true;
        });
        float peak = 0, backSwing = 0;
        // Rounded up to the frame in which the tween ends: 0.15 s is 9.6 frames, so it is still
        // running after 9 and done after 10.
        const int frames = static_cast<int>(std::ceil(c.duration * 64));
        for (int i = 0; i < frames - 1; ++i) {
            f.Frames(1);
            // Deviation as a share of the punch, 1 being the full punch. Dividing by the signed
            // value makes the negative case swing to the positive side as well. It needs a punch
            // whose x is not 0.
            const float along = (f.t.localScale.x - start.x) / c.punch.x;
            peak = std::max(peak, along);
            backSwing = std::min(backSwing, along);
        }
        EXPECT_FALSE(done);
        f.Frames(1);
        EXPECT_TRUE(done);
        EXPECT_EQ(f.t.localScale, start);
        EXPECT_GT(peak, 0.3f) << "it swings toward the punch";
        EXPECT_LE(peak, 1.0001f);
        // A single swing with some elasticity is held to neither this rule nor the next one.
        if (c.elasticity == 0) EXPECT_GE(backSwing, 0.f) << "never past the start";
        if (c.vibrato > 1 && c.elasticity > 0) EXPECT_LT(backSwing, -0.05f) << "swings back past the start";
    }
}

TEST(Tween, ShakeStaysWithinStrengthAndEndsOnItsStart) {
    struct Case {
        const char* name;
        bool scale;
        Vector3 strength;
        int vibrato;
        bool fadeOut;
    };
    // The position cases leave an axis at strength 0, which must then stay within the tolerance of
    // its start.
    const Case cases[] = {
        {"horizontal position shake", false, {0.2f, 0, 0}, 20, true},
        {"plane position shake", false, {1, 1, 0}, 10, false},
        {"scale shake", true, {0.3f, 0.3f, 0.3f}, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenFixture f;
        // Three different values, so mixed-up axes would show.
        f.t.localPosition = {1, 2, 3};
        const Vector3 startPos = f.t.localPosition, startScale = f.t.localScale;
        Tween s = c.scale ? Tweens::ShakeScale(f.t, 0.5f, c.strength, c.vibrato)
                          : Tweens::ShakePosition(f.t, 0.5f, c.strength, c.vibrato, 90, c.fadeOut);
        float moved = 0;
        // 0.5 s is 32 frames: after 31 the shake is still active, and the step after the loop ends
        // it.
        for (int i = 0; i < 31; ++i) {
            f.Frames(1);
            const Vector3 off = c.scale ? f.t.localScale - startScale : f.t.localPosition - startPos;
            moved = std::max(moved, off.magnitude());
            EXPECT_LE(std::fabs(off.x), c.strength.x + kEps);
            EXPECT_LE(std::fabs(off.y), c.strength.y + kEps);
            EXPECT_LE(std::fabs(off.z), c.strength.z + kEps);
        }
        // Without this, a shake that never moved would pass the limits above.
        EXPECT_GT(moved, 0.f);
        EXPECT_TRUE(s.IsActive());
        f.Frames(1);
        EXPECT_FALSE(s.IsActive());
        // Position and scale are both compared, so the one that was not shaken is covered too.
        EXPECT_EQ(f.t.localPosition, startPos);
        EXPECT_EQ(f.t.localScale, startScale);
    }
}

TEST(Tween, JumpLandsOnItsEnd) {
    struct Case {
        int jumps;
        float power;
        Ease ease;
    };
    const Case cases[] = {{1, 1, kDefaultEase}, {1, 2, Ease::Linear}, {3, 0.5f, Ease::Linear}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.jumps) + " jumps");
        TweenFixture f;
        f.t.SetPosition({0.3f, 0.1f, 0});
        const Vector3 end{2.7f, -1.3f, 0};
        Tweens::Jump(f.t, end, c.power, c.jumps, 0.5f).SetEase(c.ease);
        // Far below what can occur, so the first sample replaces it.
        float highest = -1e9f;
        for (int i = 0; i < 31; ++i) {
            f.Frames(1);
            // Height of the straight path at the current x, not at the current time, so it holds
            // for both eases. Example: x = 1.5 is halfway, and the path is at 0.1 - 1.4 / 2 =
            // -0.6.
            const float line = 0.1f + (-1.3f - 0.1f) * (f.t.position().x - 0.3f) / 2.4f;
            highest = std::max(highest, f.t.position().y - line);
            // Three hops share 32 frames, so the first lands at 10.67. The integer division gives
            // frame 10, just before the landing, where the object must still be above the path.
            if (c.ease == Ease::Linear && c.jumps == 3 && i + 1 == 32 / 3) EXPECT_GT(f.t.position().y, line);
        }
        // The margin of 5 % is there because the top of a hop can fall between two sampled frames.
        EXPECT_NEAR(highest, c.power, 0.05f * c.power) << "hops reach the jump power above the path";
        f.Frames(1);
        EXPECT_EQ(f.t.position(), end);
    }
}

TEST(Tween, ZeroOrBadDurationsEndAtOnceOnTheirEnd) {
    struct Case {
        const char* name;
        float duration;
        int loops;
    };
    // The endless case matters most: cycles of no length would never use up the frame's time, so
    // the tween has to end instead of looping.
    const Case cases[] = {
        {"zero", 0, 1},
        {"negative", -1, 1},
        {"not a number", std::nanf(""), 1},
        {"zero, endless", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenFixture f;
        int completes = 0;
        Tween tw = Tweens::LocalMoveX(f.t, 2.f, c.duration).SetLoops(c.loops).OnComplete([&] { ++completes; });
        bool sequenceDone = false;
        Sequence empty = Sequence::Create().OnComplete([&] { sequenceDone = true; });
        f.Frames(1);
        EXPECT_EQ(f.t.localPosition.x, 2.f);
        // Exactly one call, also for the endless case.
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(tw.IsActive());
        EXPECT_TRUE(sequenceDone) << "an empty sequence ends in its first update";
        EXPECT_EQ(Tweens::ActiveCount(), 0u);
    }
}

TEST(Tween, YoyoLoopsRunBackAndForth) {
    TweenFixture f;
    bool done = false;
    // The scale goes from 1 to 0.8 and back, 16 frames each way, and ends where it started at
    // frame 32.
    Tweens::Scale(f.t, 0.8f, 0.25f).From(1.f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
        done = true;
    });
    Tween endless = Tweens::LocalMoveY(f.t, 1.f, 0.125f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    struct Row {
        int frame;
        float scale;
        float y;
        bool done;
    };
    // At frame 31 the scale is 15/16 of the way back: 0.8 + 0.2 * 15/16 = 0.9875. The endless move
    // turns every 8 frames: frame 31 is 7 frames into its fourth pass, a backward one, so y is
    // 0.125. Frame 100 is 4 frames into the thirteenth, a forward one: 0.5.
    const Row rows[] = {
        {8, 0.9f, 1, false},          {16, 0.8f, 0, false}, {24, 0.9f, 1, false},
        {31, 0.9875f, 0.125f, false}, {32, 1.0f, 0, true},  {100, 1.0f, 0.5f, true},
    };
    int at = 0;
    for (const Row& r : rows) {
        f.Frames(r.frame - at);
        at = r.frame;
        SCOPED_TRACE("frame " + std::to_string(r.frame));
        EXPECT_NEAR(f.t.localScale.x, r.scale, kEps);
        EXPECT_NEAR(f.t.localPosition.y, r.y, kEps);
        EXPECT_EQ(done, r.done);
    }
    EXPECT_TRUE(endless.IsActive());
    // Asked with true, an endless tween answers -1 instead of a length.
    EXPECT_EQ(endless.Duration(true), -1.f);
}

TEST(Tween, KillVersusComplete) {
    struct Case {
        const char* name;
        // A plain function pointer: the lambdas in the table can capture nothing, so the tween and
        // the transform are handed in.
        void (*act)(Tween&, Transform&);
        float expectedX;
        int completes;
        bool otherEnds;  // the second tween on the same transform
    };
    // Each action happens at frame 16, halfway, so x is 0.5 where the tween just stops and 1 where
    // it is completed. The calls by id reach one tween, those by target both tweens on the
    // transform, hence the counts 1 and 2.
    const Case cases[] = {
        {"Kill stops where it stands", [](Tween& tw, Transform&) { tw.Kill(); }, 0.5f, 0, false},
        {"Kill(true) jumps to the end", [](Tween& tw, Transform&) { tw.Kill(true); }, 1, 1, false},
        {"Complete runs OnComplete", [](Tween& tw, Transform&) { tw.Complete(); }, 1, 1, false},
        {"Complete(false) skips it", [](Tween& tw, Transform&) { tw.Complete(false); }, 1, 0, false},
        {"Kill by id", [](Tween&, Transform&) { EXPECT_EQ(Tweens::Kill("slide"), 1); }, 0.5f, 0, false},
        {"Complete by id", [](Tween&, Transform&) { EXPECT_EQ(Tweens::Complete("slide"), 1); }, 1, 1, false},
        {"Kill by target", [](Tween&, Transform& t) { EXPECT_EQ(Tweens::Kill(t), 2); }, 0.5f, 0, true},
        {"Complete by target without callbacks", [](Tween&, Transform& t) { EXPECT_EQ(Tweens::Complete(t, false), 2); },
         1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenFixture f;
        int completes = 0;
        // Just this tween carries the id; the scale tween below shares nothing but the target with
        // it.
        Tween tw =
            Tweens::LocalMoveX(f.t, 1.f, 0.5f).SetEase(Ease::Linear).SetId("slide").OnComplete([&] { ++completes; });
        Tween other = Tweens::Scale(f.t, 2.f, 1.f);
        f.Frames(16);
        c.act(tw, f.t);
        EXPECT_FALSE(tw.IsActive());
        // Still answered after the tween has ended, and tells a jump to the end from a plain kill.
        // Skipping the callback does not change it.
        EXPECT_EQ(tw.IsComplete(), c.expectedX == 1);
        EXPECT_NEAR(f.t.localPosition.x, c.expectedX, kEps);
        EXPECT_EQ(completes, c.completes);
        EXPECT_EQ(other.IsActive(), !c.otherEnds) << "tweens on one target do not cancel each other";
        // More than the rest of the move would need, so a tween still running would be seen to go
        // on.
        f.Frames(64);
        EXPECT_NEAR(f.t.localPosition.x, c.expectedX, kEps) << "a dead tween no longer moves anything";
        tw.Kill(true);  // repeat calls on a dead tween do nothing
        tw.Complete();
        EXPECT_EQ(completes, c.completes);
    }
}

TEST(Tween, DiesWithItsTarget) {
    TweenFixture f;
    // Compared as a difference, because earlier tests in the process may have raised the count.
    const int faults = FaultCount();
    int completes = 0;
    auto& victim = CreateGameObject("victim");
    Tween a = Tweens::LocalMoveX(victim.transform(), 5.f, 0.5f).OnComplete([&] { ++completes; });
    // The getter and setter reach through `victim`, so a single call after its destruction would
    // touch a dead object. The tween has to be dropped within the same pass.
    Tween b = Tweens::To(
        victim.transform(), [&] { return victim.transform().localRotationZ; },
        [&](float v) { victim.transform().localRotationZ = v; }, 90.f, 0.5f);
    // Another tween destroys the victim at once from its callback, in the middle of the tween pass.
    Tweens::LocalMoveY(f.t, 1.f, 0.125f).OnComplete([&] { DestroyImmediate(victim); });
    // 0.125 s: the move on the fixture's object ends in the eighth frame and its callback destroys
    // the victim there.
    f.Frames(8);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    f.Frames(40);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(FaultCount(), faults);
    // Completing a tween that died with its target runs no callback.
    a.Complete();
    EXPECT_EQ(completes, 0);

    auto& deferred = CreateGameObject("deferred");
    bool awaitedEnd = false;
    Tween c = Tweens::Scale(deferred.transform(), 3.f, 1.f);
    auto& w = f.go.AddComponent<Waiter>();
    // The tween and the flag are parameters, not captures: a coroutine keeps its parameters in its
    // own frame, whereas captures would go with the temporary lambda at the end of this statement.
    // The flag is a reference, so `awaitedEnd` has to outlive the wait.
    w.StartCoroutine([](Tween tw, bool& flag) -> Routine {
        co_await tw.WaitForCompletion();
        flag = true;
    }(c, awaitedEnd));
    Destroy(deferred);
    EXPECT_TRUE(c.IsActive()) << "deferred destruction: alive until the end of the frame";
    // The first frame ends the tween together with its object. The routine sees that in the update
    // phase of the next frame, so a second step follows.
    f.Frames(1);
    EXPECT_FALSE(c.IsActive());
    f.Frames(1);
    EXPECT_TRUE(awaitedEnd);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST(Tween, UnscaledTweensRunWhileTheClockStands) {
    TweenFixture f;
    Time::SetTimeScale(0);
    auto& other = CreateGameObject("other");
    Tween scaled = Tweens::LocalMoveX(f.t, 1.f, 0.25f).SetEase(Ease::Linear);
    Tween unscaled = Tweens::LocalMoveX(other.transform(), 1.f, 0.25f).SetEase(Ease::Linear).SetUnscaled();
    struct Row {
        int frame;
        float scaledX;
        float unscaledX;
    };
    // The unscaled move is halfway at frame 8 and done at 16, while the scaled one stays at 0
    // throughout.
    const Row rows[] = {{8, 0, 0.5f}, {16, 0, 1}, {32, 0, 1}};
    int at = 0;
    for (const Row& r : rows) {
        f.Frames(r.frame - at);
        at = r.frame;
        SCOPED_TRACE("frame " + std::to_string(r.frame));
        EXPECT_EQ(f.t.localPosition.x, r.scaledX);
        EXPECT_NEAR(other.transform().localPosition.x, r.unscaledX, kEps);
    }
    EXPECT_TRUE(scaled.IsActive());
    EXPECT_FALSE(unscaled.IsActive());
    // Restores the global scale for later tests and lets the scaled tween run.
    Time::SetTimeScale(1);
    f.Frames(8);
    // 8 of its 16 frames: the 32 frames with the clock stopped did not count.
    EXPECT_NEAR(f.t.localPosition.x, 0.5f, kEps);
}

namespace {
// The tween handle is passed by value and so lives in the coroutine's frame. `resumedAt` is a
// reference into the caller, which has to stay alive until the wait ends.
Task AwaitInTask(Tween t, int& resumedAt) {
    co_await t.WaitForCompletion();
    resumedAt = Time::frameCount();
}
}  // namespace

TEST(Tween, AwaitingEndsOnCompletionOrKill) {
    TweenFixture f;
    auto& w = f.go.AddComponent<Waiter>();
    Tween done = Tweens::Scale(f.t, 2.f, 0.25f);
    Tween killed = Tweens::LocalMoveX(f.t, 2.f, 1.f);
    // -1 means not resumed. 0 would not do, since it is a real frame count and the one expected
    // for the empty handle.
    int routineDone = -1, routineKilled = -1, taskDone = -1, taskKilled = -1, taskEmpty = -1;
    // Captures nothing; what each routine needs is passed in and kept in its own frame.
    auto wait = [](Tween tw, int& at) -> Routine {
        co_await tw.WaitForCompletion();
        at = Time::frameCount();
    };
    w.StartCoroutine(wait(done, routineDone));
    w.StartCoroutine(wait(killed, routineKilled));
    // The returned task is dropped: the coroutine runs at once up to its wait and goes on without
    // a holder.
    AwaitInTask(done, taskDone);
    AwaitInTask(killed, taskKilled);
    AwaitInTask(Tween(), taskEmpty);
    EXPECT_EQ(taskEmpty, 0) << "an empty handle does not wait";
    f.Frames(8);
    // The kill falls between frames 8 and 9, so neither waiter can resume before frame 9.
    killed.Kill();
    f.Frames(12);
    EXPECT_EQ(taskKilled, 9) << "killed between frames: both resume in the next frame";
    EXPECT_EQ(routineKilled, 9);
    // 0.25 s is 16 frames. The tween ends in the tween step of frame 16, in time for that frame's
    // task point but after its update phase, so the routine has to wait for 17.
    EXPECT_EQ(taskDone, 16) << "the task point comes after the tween step of the same frame";
    EXPECT_EQ(routineDone, 17) << "the routine in the next update phase";
}

TEST(Tween, CallbacksMayMakeKillAndCompleteTweens) {
    TweenFixture f;
    auto& b = CreateGameObject("b");
    std::vector<std::string> journal;
    // Made before the tween whose callback acts on them, and long enough to be still running when
    // it does.
    Tween later = Tweens::LocalMoveX(b.transform(), 9.f, 1.f);
    Tween toComplete = Tweens::LocalMoveY(b.transform(), 3.f, 1.f).OnComplete([&] { journal.push_back("completed"); });
    // Kills one tween, completes another and creates a third, all while the pass over the tweens
    // is under way, so that pass has to bear changes to its own set.
    Tweens::Scale(f.t, 2.f, 0.125f).OnComplete([&] {
        journal.push_back("first");
        later.Kill();
        toComplete.Complete();
        Tweens::LocalMoveX(f.t, 1.f, 0.125f).SetEase(Ease::Linear).OnComplete([&] { journal.push_back("chained"); });
    });
    f.Frames(8);
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "completed"}));
    EXPECT_FALSE(later.IsActive());
    EXPECT_EQ(b.transform().localPosition.y, 3.f);
    EXPECT_EQ(f.t.localPosition.x, 0.f) << "a tween made in the tween pass starts in the next frame";
    // The chained move is 8 frames long: 4 of them bring it to 0.5, counted from the frame after
    // its creation.
    f.Frames(4);
    EXPECT_NEAR(f.t.localPosition.x, 0.5f, kEps);
    f.Frames(4);
    EXPECT_EQ(journal.back(), "chained");

    // A callback that throws is logged; the tween still ends and the others go on.
    const int faults = FaultCount();
    Tween thrower = Tweens::Scale(f.t, 1.f, 0.125f).OnComplete([] { throw std::runtime_error("boom"); });
    // Twice as long as the thrower, so it is still active after the 8 frames if the exception did
    // not break off the pass.
    Tween bystander = Tweens::LocalMoveX(f.t, 0.f, 0.25f);
    f.Frames(8);
    // Just one fault more: the callback is not tried again.
    EXPECT_EQ(FaultCount(), faults + 1);
    EXPECT_FALSE(thrower.IsActive());
    EXPECT_TRUE(bystander.IsActive());
}

TEST(Tween, GenericValuesAndAlpha) {
    TweenFixture f;
    // The lambdas below hold references to these locals, so the tweens must be done before the
    // test returns. The 16 frames cover their 0.25 s.
    float value = 1;
    Vector2 anchored{0, -450};
    Color color{0.2f, 0.4f, 0.6f, 0};
    // The object passed in is not moved; it is the target the tween belongs to. The values go
    // through the getter and the setter.
    Tweens::To(
        f.t, [&] { return value; }, [&](float v) { value = v; }, 3.f, 0.25f)
        .SetEase(Ease::Linear);
    Tweens::To(
        f.t, [&] { return anchored; }, [&](const Vector2& v) { anchored = v; }, Vector2{0, 0}, 0.25f)
        .SetEase(Ease::Linear);
    // Writes back the colour it has just read with a new alpha, so the other channels are whatever
    // the getter returns at that moment.
    Tweens::ToAlpha(
        f.t, [&] { return color; }, [&](const Color& c) { color = c; }, 0.8f, 0.25f)
        .SetEase(Ease::Linear);
    f.Frames(8);
    color.r = 1;  // a colour change meanwhile survives the fade
    EXPECT_NEAR(value, 2, kEps);
    // Needs a wider tolerance: near 225 neighbouring floats are about 1.5e-5 apart, more than
    // kEps.
    EXPECT_NEAR(anchored.y, -225, 1e-3f);
    EXPECT_NEAR(color.a, 0.4f, kEps);
    f.Frames(8);
    EXPECT_EQ(value, 3.f);
    EXPECT_EQ(anchored, Vector2(0, 0));
    // Red is the 1 set in mid-fade, green and blue are untouched, and alpha has reached 0.8.
    EXPECT_EQ(color, (Color{1, 0.4f, 0.6f, 0.8f}));
}
