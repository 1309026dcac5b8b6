#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/base/Object.h"

namespace engine {

// Waits a routine can co_await.
struct WaitForSeconds {
    float seconds;
};  // scaled game time
struct WaitForSecondsRealtime {
    float seconds;
};  // unscaled time
struct WaitForFrames {
    int frames = 1;
};  // resumes in the update phase `frames` frames later
struct WaitForEndOfFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};  // checked once per frame after Update
struct WaitWhile {
    std::function<bool()> condition;
};

namespace detail {
struct RoutineState;
}

// A running routine; awaiting it from another routine resumes the waiter once it has finished.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    const std::weak_ptr<detail::RoutineState>& state() const { return state_; }

private:
    std::weak_ptr<detail::RoutineState> state_;
};

namespace detail {
enum class WaitKind { None, Frames, Seconds, Realtime, EndOfFrame, Until, Routine };
struct RoutineState {
    std::coroutine_handle<> handle;
    const Object* owner = nullptr;
    std::weak_ptr<Liveness> ownerLife;
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;
    int wakeFrame = 0;
    std::function<bool()> until;
    std::weak_ptr<RoutineState> awaited;
    bool done = false;
    bool running = false;
    bool stopRequested = false;
};
}  // namespace detail

// The return type of a routine: `Routine Blink() { co_await WaitForSeconds{0.5f}; ... }`.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        detail::RoutineState* state;
        detail::WaitKind kind;
        double wakeTime = 0;
        int wakeFrame = 0;
        std::function<bool()> until;
        std::weak_ptr<detail::RoutineState> awaited;
        bool ready = false;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(std::coroutine_handle<>) noexcept {
            state->wait = kind;
            state->wakeTime = wakeTime;
            state->wakeFrame = wakeFrame;
            state->until = std::move(until);
            state->awaited = std::move(awaited);
        }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        std::shared_ptr<detail::RoutineState> state = std::make_shared<detail::RoutineState>();
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }  // reaches the resumer's fault guard

        WaitAwaiter await_transform(WaitForSeconds w);
        WaitAwaiter await_transform(WaitForSecondsRealtime w);
        WaitAwaiter await_transform(WaitForFrames w);
        WaitAwaiter await_transform(WaitForEndOfFrame);
        WaitAwaiter await_transform(WaitUntil w);
        WaitAwaiter await_transform(WaitWhile w);
        WaitAwaiter await_transform(const RoutineHandle& other);
        WaitAwaiter await_transform(std::nullptr_t);  // one frame, like a bare yield
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// The scheduler behind Component::StartCoroutine; the frame loop drives it.
class Routines {
public:
    static RoutineHandle Start(const Object* owner, Routine routine);
    static void Stop(const RoutineHandle& h);
    static void StopAll(const Object* owner);
    static void ResumeUpdatePhase();  // frame, seconds, realtime, until and routine waits
    static void ResumeEndOfFrame();
    static std::size_t RunningCount();
    static void Reset();
};

}  // namespace engine
