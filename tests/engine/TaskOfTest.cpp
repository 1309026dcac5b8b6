/*
 * Follows values and exceptions through co_await and checks that a reset frees suspended
 * coroutines. The first test settles a completion source and then steps the FrameDriver, because
 * an awaiter goes on at the frame's task point. The second counts locals alive in two nested
 * coroutine frames.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/FrameDriver.h"
#include "engine/routines/TaskOf.h"

using engine::TaskCompletionSource;
using engine::TaskOf;

namespace {
TaskOf<int> Twice(TaskOf<int> inner) { co_return 2 * co_await inner; }
// The co_return after the throw is never reached, but it makes this a coroutine: the exception is
// stored in the task, not thrown at the caller.
TaskOf<int> Fails() {
    throw std::runtime_error("no answer");
    co_return 0;
}
}  // namespace

TEST(TaskOf, ResultsAndFaultsTravelThroughAwaits) {
    engine::FrameDriver driver;
    TaskCompletionSource<int> source;
    const TaskOf<int> waiting = Twice(source.Task());
    EXPECT_FALSE(waiting.IsCompleted());
    EXPECT_THROW(waiting.Result(), std::logic_error);

    EXPECT_TRUE(source.TrySetResult(21));
    EXPECT_FALSE(source.TrySetResult(5)) << "a result is set once";
    EXPECT_FALSE(waiting.IsCompleted()) << "the awaiter goes on at the frame's task point, not inside the setter";
    driver.Step();
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(waiting.Result(), 42);

    const TaskOf<int> faulted = Twice(Fails());
    ASSERT_TRUE(faulted.IsCompleted()) << "nothing to wait for: it ends at once";
    EXPECT_TRUE(faulted.IsFaulted());
    EXPECT_THROW(faulted.Result(), std::runtime_error);

    TaskCompletionSource<int> failing;
    const TaskOf<int> later = Twice(failing.Task());
    failing.TrySetException(std::make_exception_ptr(std::runtime_error("refused")));
    driver.Step();
    EXPECT_TRUE(later.IsFaulted());
    // FromResult is already complete, so no step is needed: 2 * 4 = 8.
    EXPECT_EQ(Twice(TaskOf<int>::FromResult(4)).Result(), 8);
}

namespace {
struct Alive {
    int* count;
    explicit Alive(int* c) : count(c) { ++*count; }
    ~Alive() { --*count; }
};
// The delay is still pending after the single step, so the reset has to end it.
engine::Task Waits(int* alive) {
    Alive a(alive);
    co_await engine::Delay{60'000};
}
engine::Task WaitsForIt(int* alive) {
    Alive a(alive);
    co_await Waits(alive);
}
}  // namespace

// A reset tears down a task that waits and the task waiting for it: nothing of either stays in memory.
TEST(Task, ResetEndsEveryTaskOfAWaitingChain) {
    engine::FrameDriver driver;
    int alive = 0;
    WaitsForIt(&alive);
    driver.Step();
    // One Alive in each of the two coroutine frames.
    EXPECT_EQ(alive, 2);
    engine::Task::Reset();
    EXPECT_EQ(alive, 0);
}
