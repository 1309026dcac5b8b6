#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

// Real-time millisecond delay for tasks. A delay of 0 or less does not yield.
struct Delay {
    int milliseconds;
};

namespace detail {
struct TaskState {
    bool done = false;
    std::coroutine_handle<> continuation;
};
}  // namespace detail

// A fire-and-forget asynchronous task: it starts at once, and every continuation after a Delay resumes on the
// main thread at one fixed point of the frame (after rendering). A task that throws is logged and ends.
class Task {
public:
    struct promise_type {
        std::shared_ptr<detail::TaskState> state = std::make_shared<detail::TaskState>();
        // A task torn down before its end (Reset) takes the task waiting for it along: nothing else would.
        ~promise_type() {
            if (!state->done && state->continuation) std::exchange(state->continuation, {}).destroy();
        }
        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    struct DelayAwaiter {
        int ms;
        bool await_ready() const noexcept { return ms <= 0; }
        void await_suspend(std::coroutine_handle<> h);
        void await_resume() const noexcept {}
    };

    // Awaiting a task from another task resumes the awaiter when it ends.
    bool await_ready() const noexcept { return !state_ || state_->done; }
    void await_suspend(std::coroutine_handle<> h) { state_->continuation = h; }
    void await_resume() const noexcept {}

    bool IsCompleted() const { return !state_ || state_->done; }

    // Schedules `h` to resume at the next task point (used by awaitables of other modules, such as tweens).
    static void ResumeLater(std::coroutine_handle<> h, double realtimeDue);
    // Resumes `h` when `ready` becomes true, checked at each task point.
    static void ResumeWhen(std::coroutine_handle<> h, std::function<bool()> ready);
    static void RunContinuations();  // frame step 7
    static std::size_t PendingCount();
    static void Reset();

private:
    explicit Task(std::shared_ptr<detail::TaskState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TaskState> state_;
};

inline Task::DelayAwaiter operator co_await(Delay d) { return Task::DelayAwaiter{d.milliseconds}; }

}  // namespace engine
