/*
 * Parks suspended coroutines in one list, each with a due time or a condition, and resumes them
 * from RunContinuations. Awaiting a Task does not use the list: the awaiter is resumed directly
 * when the awaited task reaches its final suspend.
 */
#include "engine/routines/Task.h"

#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"

namespace engine {
namespace {
struct Pending {
    std::coroutine_handle<> handle;
    double due = 0;
    std::function<bool()> ready;
};
std::vector<Pending>& pending() {
    static std::vector<Pending> v;
    return v;
}
void ResumeGuarded(std::coroutine_handle<> h) {
    Guarded("task continuation", [&] { h.resume(); });
}
}  // namespace

void Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    // The copy keeps the state alive past h.destroy(), which frees the promise. done must be set
    // before that, or the promise's destructor would destroy the continuation that is resumed
    // below.
    auto state = h.promise().state;
    state->done = true;
    auto cont = state->continuation;
    h.destroy();
    if (cont) ResumeGuarded(cont);
}

void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("task failed: ") + e.what());
    } catch (...) {
        Log::Error("task failed: unknown exception");
    }
}

void Task::DelayAwaiter::await_suspend(std::coroutine_handle<> h) {
    pending().push_back({h, Time::realtimeAsDouble() + ms / 1000.0, nullptr});
}

void Task::ResumeLater(std::coroutine_handle<> h, double due) { pending().push_back({h, due, nullptr}); }
void Task::ResumeWhen(std::coroutine_handle<> h, std::function<bool()> ready) {
    pending().push_back({h, 0, std::move(ready)});
}

void Task::RunContinuations() {
    const double now = Time::realtimeAsDouble();
    // Handles are collected first and resumed after the walk, because a resumed task may park
    // itself again and change the list. What it parks waits for the next pass, even with a due
    // time of 0.
    std::vector<std::coroutine_handle<>> due;
    auto& p = pending();
    for (std::size_t i = 0; i < p.size();) {
        const bool go = p[i].ready ? p[i].ready() : p[i].due <= now;
        if (go) {
            due.push_back(p[i].handle);
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (auto h : due) ResumeGuarded(h);
}

std::size_t Task::PendingCount() { return pending().size(); }

void Task::Reset() {
    // Suspended task frames are dropped with their continuations; nothing resumes into a torn-down world.
    for (auto& p : pending()) p.handle.destroy();
    pending().clear();
}

}  // namespace engine
