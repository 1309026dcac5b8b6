#pragma once
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/routines/Task.h"

namespace engine {

template <class T>
class TaskCompletionSource;

namespace detail {
template <class T>
struct ValueTaskState {
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
    bool done() const { return value.has_value() || error != nullptr; }
};
}  // namespace detail

// An asynchronous task with a result: a coroutine (`TaskOf<bool> Check() { ... co_return true; }`) that starts
// at once, or the task of a TaskCompletionSource. Awaiting it from another task resumes the awaiter when it ends;
// `co_await` hands over its result, or rethrows the error it ended with (a faulted task).
template <class T>
class TaskOf {
public:
    using State = detail::ValueTaskState<T>;

    struct promise_type {
        std::shared_ptr<State> state = std::make_shared<State>();
        TaskOf get_return_object() { return TaskOf(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                const std::shared_ptr<State> s = h.promise().state;
                h.destroy();
                ResumeWaiters(*s);
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_value(T v) { state->value = std::move(v); }
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    TaskOf() = default;

    bool await_ready() const noexcept { return !state_ || state_->done(); }
    void await_suspend(std::coroutine_handle<> h) { state_->waiters.push_back(h); }
    T await_resume() const { return Result(); }

    bool IsCompleted() const { return state_ && state_->done(); }
    bool IsFaulted() const { return state_ && state_->error != nullptr; }
    // The result; the error when the task faulted; std::logic_error while it runs.
    T Result() const {
        if (!state_) throw std::logic_error("an empty task has no result");
        if (state_->error) std::rethrow_exception(state_->error);
        if (!state_->value) throw std::logic_error("the task has not completed");
        return *state_->value;
    }

    // A task that already holds its result.
    static TaskOf FromResult(T v) {
        auto s = std::make_shared<State>();
        s->value = std::move(v);
        return TaskOf(std::move(s));
    }

private:
    friend class TaskCompletionSource<T>;
    explicit TaskOf(std::shared_ptr<State> s) : state_(std::move(s)) {}
    static void ResumeWaiters(State& s) {
        auto waiters = std::move(s.waiters);
        s.waiters.clear();
        for (auto w : waiters) Guarded("task continuation", [&] { w.resume(); });
    }
    std::shared_ptr<State> state_;
};

// The producer side of a TaskOf<T>. Setting the result does not run the awaiters there and then: they continue
// on the main thread at the frame's task point (step 7), so a routine or a teardown that completes a task is
// never re-entered by what awaited it.
template <class T>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state_(std::make_shared<typename TaskOf<T>::State>()) {}
    TaskOf<T> Task() const { return TaskOf<T>(state_); }
    bool IsCompleted() const { return state_->done(); }
    bool TrySetResult(T v) {
        if (state_->done()) return false;
        state_->value = std::move(v);
        ScheduleWaiters();
        return true;
    }
    bool TrySetException(std::exception_ptr e) {
        if (state_->done()) return false;
        state_->error = std::move(e);
        ScheduleWaiters();
        return true;
    }

private:
    void ScheduleWaiters() {
        auto waiters = std::move(state_->waiters);
        state_->waiters.clear();
        for (auto w : waiters) engine::Task::ResumeLater(w, 0);
    }
    std::shared_ptr<typename TaskOf<T>::State> state_;
};

}  // namespace engine
