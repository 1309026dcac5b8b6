/*
 * Runs tween sequences frame by frame and compares positions, scales, callback counts and
 * lifetimes with expected values. A test builds its time line with chained calls, then StepTo goes
 * to absolute frame numbers at 64 frames a second, so 0.25 s is 16 frames. Table rows therefore
 * have to be in rising frame order. Loops, yoyo, insertion, completion, loss of the target,
 * nesting and unscaled time are covered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Time.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

using namespace engine;

namespace {
constexpr float kEps = 1e-5f;

// Members are initialised in the order of declaration: the driver has to come first, so that the
// object is created after it.
struct SequenceFixture {
    FrameDriver driver;
    GameObject& go = CreateGameObject("seq");
    Transform& t = go.transform();
    int at = 0;
    // Steps just the difference: from frame 8, StepTo(16) runs 8 frames. It cannot go back.
    void StepTo(int frame) {
        driver.Step(frame - at);
        at = frame;
    }
};
}  // namespace

TEST(Sequence, IntervalAndRestartLoop) {
    SequenceFixture f;
    // A start that must not be used. Had the move captured it while the sequence was being built,
    // frame 8 would show 0.75 instead of 0.5.
    f.t.localPosition = {0.5f, 0, 0};
    int calls = 0, completes = 0;
    // out to 1 in 1/4 s, hold 1/4 s, back to 0 in 1/4 s, hold 1/4 s; twice, each cycle from the beginning
    Sequence s = Sequence::Create()
                     .Append(Tweens::LocalMoveX(f.t, 1.f, 0.25f).SetEase(Ease::Linear))
                     .AppendInterval(0.25f)
                     .Append(Tweens::LocalMoveX(f.t, 0.f, 0.25f).SetEase(Ease::Linear))
                     .AppendInterval(0.25f)
                     .AppendCallback([&] { ++calls; })
                     .SetLoops(2)
                     .OnComplete([&] { ++completes; });
    f.t.localPosition.x = 0;  // the first move starts from where the object is when the sequence first runs
    // The length of one cycle, 4 * 0.25; the two loops are not counted in.
    EXPECT_EQ(s.Duration(), 1.f);
    struct Row {
        int frame;
        float x;
        int calls;
    };
    // A cycle is 64 frames. Frame 40 is halfway back to 0; the callback at the end of the line has
    // not run at frame 63 and has at 64. Frame 72 is 8 frames into the second cycle and shows the
    // 0.5 of frame 8 again.
    const Row rows[] = {
        {8, 0.5f, 0}, {16, 1, 0}, {24, 1, 0},    {32, 1, 0}, {40, 0.5f, 0}, {48, 0, 0},
        {63, 0, 0},   {64, 0, 1}, {72, 0.5f, 1}, {80, 1, 1}, {112, 0, 1},   {128, 0, 2},
    };
    for (const Row& r : rows) {
        f.StepTo(r.frame);
        SCOPED_TRACE("frame " + std::to_string(r.frame));
        EXPECT_NEAR(f.t.localPosition.x, r.x, kEps);
        EXPECT_EQ(calls, r.calls);
        EXPECT_EQ(completes, r.frame == 128 ? 1 : 0);
        EXPECT_EQ(s.IsActive(), r.frame < 128);
    }
}

TEST(Sequence, EndlessPulseReturnsToItsScale) {
    SequenceFixture f;
    const Vector3 initial{0.9f, 0.9f, 0.9f};
    f.t.localScale = initial;
    Sequence pulse = Sequence::Create(f.t)
                         .Append(Tweens::Scale(f.t, Vector3::one(), 0.25f))
                         .AppendInterval(0.2f)
                         .Append(Tweens::Scale(f.t, initial, 0.25f))
                         .AppendInterval(0.2f)
                         .SetLoops(-1);
    // Each round steps 58 frames against a cycle of 57.6, so the checks drift by 0.4 frames a
    // round. By the fifth round that is 1.6 frames, still well inside the 12.8 frames of each
    // hold.
    for (int cycle = 0; cycle < 5; ++cycle) {
        f.StepTo(f.at + 16);  // 0.25 s: out at full size
        EXPECT_NEAR(f.t.localScale.x, 1, kEps);
        f.StepTo(f.at + 29);  // past the hold and the way back (0.2 + 0.25 = 28.8 frames)
        EXPECT_NEAR(f.t.localScale.x, 0.9f, kEps);
        f.StepTo(f.at + 13);  // through the last hold (58 frames, 0.90625 s of a 0.9 s cycle)
    }
    EXPECT_TRUE(pulse.IsActive());
    pulse.Kill();
    const Vector3 stopped = f.t.localScale;
    f.StepTo(f.at + 20);
    EXPECT_EQ(f.t.localScale, stopped) << "killed without completing: it stays where it was";
    pulse.Kill();  // again: nothing
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST(Sequence, JoinInsertPrependAndCallbacksAtTheirTimes) {
    SequenceFixture f;
    std::vector<std::string> journal;
    auto& other = CreateGameObject("other");
    // Join starts together with the move appended before it. PrependInterval pushes back what is
    // already on the line by 0.25 s, but not the callback inserted at 0 after it, so the order of
    // these calls matters.
    Sequence s = Sequence::Create()
                     .Append(Tweens::LocalMoveX(f.t, 1.f, 0.25f).SetEase(Ease::Linear))
                     .Join(Tweens::LocalMoveY(other.transform(), 2.f, 0.125f).SetEase(Ease::Linear))
                     .Insert(0.5f, Tweens::Scale(f.t, 3.f, 0.25f).SetEase(Ease::Linear).OnStart([&] {
                         journal.push_back("scale starts");
                     }))
                     .InsertCallback(0.125f, [&] { journal.push_back("at 1/8"); })
                     .PrependInterval(0.25f)
                     .InsertCallback(0, [&] { journal.push_back("at 0"); });
    // The scale ends last: 0.25 prepended + 0.5 + 0.25 = 1.
    EXPECT_EQ(s.Duration(), 1.f);
    struct Row {
        int frame;
        float x;
        float y;
        float scale;
        std::size_t events;
    };
    // Frame 24 is 0.375 s: less the prepended 0.25 s, x has run 0.125 of 0.25 s and stands at 0.5,
    // while y is done. At frame 48 the scale is only due, so its OnStart is not in the journal
    // yet; at 56 it is halfway from 1 to 3.
    const Row rows[] = {
        {1, 0, 0, 1, 1},                        // the callback at 0 fires in the first update
        {16, 0, 0, 1, 1},                       // the prepended quarter second
        {24, 0.5f, 2, 1, 2},                    // the joined move is twice as fast; the callback moved to 3/8
        {32, 1, 2, 1, 2},    {48, 1, 2, 1, 2},  // the inserted scale starts after 0.5 + 0.25
        {56, 1, 2, 2, 3},    {64, 1, 2, 3, 3},
    };
    for (const Row& r : rows) {
        f.StepTo(r.frame);
        SCOPED_TRACE("frame " + std::to_string(r.frame));
        EXPECT_NEAR(f.t.localPosition.x, r.x, kEps);
        EXPECT_NEAR(other.transform().localPosition.y, r.y, kEps);
        EXPECT_NEAR(f.t.localScale.x, r.scale, kEps);
        EXPECT_EQ(journal.size(), r.events);
    }
    // Ordered by time on the line, not by the order in which they were added.
    EXPECT_EQ(journal, (std::vector<std::string>{"at 0", "at 1/8", "scale starts"}));
    EXPECT_FALSE(s.IsActive());
}

TEST(Sequence, YoyoRunsTheLineBackwards) {
    SequenceFixture f;
    // One pass takes 32 frames. The second undoes the last move first: at frame 40 y is back at
    // 0.5 with x still 1, at 56 x is at 0.5, and at 64 both are at their start.
    Sequence s = Sequence::Create()
                     .Append(Tweens::LocalMoveX(f.t, 1.f, 0.25f).SetEase(Ease::Linear))
                     .Append(Tweens::LocalMoveY(f.t, 1.f, 0.25f).SetEase(Ease::Linear))
                     .SetLoops(2, LoopType::Yoyo);
    struct Row {
        int frame;
        float x;
        float y;
    };
    const Row rows[] = {{8, 0.5f, 0}, {32, 1, 1}, {40, 1, 0.5f}, {48, 1, 0}, {56, 0.5f, 0}, {64, 0, 0}};
    for (const Row& r : rows) {
        f.StepTo(r.frame);
        SCOPED_TRACE("frame " + std::to_string(r.frame));
        EXPECT_NEAR(f.t.localPosition.x, r.x, kEps);
        EXPECT_NEAR(f.t.localPosition.y, r.y, kEps);
    }
    EXPECT_FALSE(s.IsActive());
}

TEST(Sequence, CompleteKillAndTargets) {
    {
        SequenceFixture f;
        int inner = 0, outer = 0;
        Sequence s = Sequence::Create()
                         .Append(Tweens::LocalMoveX(f.t, 1.f, 0.5f).OnComplete([&] { ++inner; }))
                         .Append(Tweens::LocalMoveY(f.t, 2.f, 0.5f))
                         .OnComplete([&] { ++outer; });
        // Only 1/16 s in: the second move has not begun, yet Complete has to bring it to y = 2.
        f.StepTo(4);
        s.Complete();
        EXPECT_EQ(f.t.localPosition, (Vector3{1, 2, 0})) << "every tween of the line jumps to its end";
        EXPECT_EQ(inner, 1);
        EXPECT_EQ(outer, 1);
        // Goes past the first move's natural end at frame 32, where a tween still running would
        // call OnComplete again.
        f.StepTo(40);
        EXPECT_EQ(inner, 1);
    }
    {
        // The sequence takes the target of its first tween and dies with it, without callbacks or faults.
        SequenceFixture f;
        const int faults = FaultCount();
        auto& cell = CreateGameObject("cell");
        bool called = false;
        Sequence s = Sequence::Create()
                         .Append(Tweens::Scale(cell.transform(), 2.f, 0.25f))
                         .AppendCallback([&] { called = true; })
                         .SetLoops(-1);
        f.StepTo(4);
        // No SetTarget is needed for this: the sequence belongs to `cell`, the target of its first
        // tween.
        EXPECT_EQ(Tweens::Kill(f.t), 0) << "not this object's";
        Destroy(cell);
        // The callback was due at frame 16, so these frames would have run it had the sequence
        // lived on.
        f.StepTo(40);
        EXPECT_FALSE(s.IsActive());
        EXPECT_FALSE(called);
        EXPECT_EQ(FaultCount(), faults);
    }
    {
        // A tween in a sequence is driven by the sequence only; adding a running tween is refused.
        SequenceFixture f;
        Tween running = Tweens::LocalMoveX(f.t, 1.f, 1.f);
        f.StepTo(1);
        Sequence s = Sequence::Create().Append(running).Append(Tweens::LocalMoveY(f.t, 1.f, 0.25f));
        // 0.25 and not 1.25: the running tween was left out, while the rest of the chain was still
        // added.
        EXPECT_EQ(s.Duration(), 0.25f);
        f.StepTo(17);
        EXPECT_EQ(f.t.localPosition.y, 1.f);
        EXPECT_TRUE(running.IsActive());
        EXPECT_FALSE(s.IsActive());
        EXPECT_EQ(Tweens::ActiveCount(), 1u);
    }
}

TEST(Sequence, NestedSequenceAndUnscaledTime) {
    SequenceFixture f;
    // With the clock stopped, movement can come only from the outer sequence's SetUnscaled, which
    // has to reach the nested one as well.
    Time::SetTimeScale(0);
    Sequence inner =
        Sequence::Create().Append(Tweens::LocalMoveX(f.t, 1.f, 0.125f).SetEase(Ease::Linear)).AppendInterval(0.125f);
    int loops = 0;
    Sequence outer = Sequence::Create()
                         .Append(inner)
                         .Append(Tweens::LocalMoveX(f.t, 0.f, 0.25f).SetEase(Ease::Linear))
                         .AppendCallback([&] { ++loops; })
                         .SetLoops(3)
                         .SetUnscaled();
    struct Row {
        int frame;
        float x;
        int loops;
    };
    // A cycle is 32 frames: 8 moving out, 8 holding, 16 moving back. Frame 36 is 4 frames into the
    // second cycle, so the nested sequence has started over and x is 0.5 again. Three cycles end
    // at 96.
    const Row rows[] = {{4, 0.5f, 0}, {8, 1, 0}, {16, 1, 0}, {24, 0.5f, 0}, {32, 0, 1}, {36, 0.5f, 1}, {96, 0, 3}};
    for (const Row& r : rows) {
        f.StepTo(r.frame);
        SCOPED_TRACE("frame " + std::to_string(r.frame));
        EXPECT_NEAR(f.t.localPosition.x, r.x, kEps);
        EXPECT_EQ(loops, r.loops);
    }
    EXPECT_FALSE(outer.IsActive());
    EXPECT_FALSE(inner.IsActive());
    // The time scale is global: left at 0, it would stop the clock for tests that run later in the
    // process.
    Time::SetTimeScale(1);
}
