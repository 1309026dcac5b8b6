#include "engine/routines/Routine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Object.h"
#include "engine/base/Time.h"

namespace engine {
using detail::RoutineState;
using detail::WaitKind;

namespace {
std::vector<std::shared_ptr<RoutineState>>& all() {
    static std::vector<std::shared_ptr<RoutineState>> v;
    return v;
}
// Changes on Reset, the one thing that takes routines out of the list during a pass.
unsigned resetCount = 0;

// One bit per owner (by its address) for every routine in the list, so that StopAll on an object that owns
// none (nearly every component an object deactivation reaches) costs no walk through the list. A bit may stay
// set after its routines are gone, until the list is next compacted; a listed routine always has its bit.
std::uint64_t ownerBits = 0;
std::uint64_t OwnerBit(const Object* owner) {
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(owner));
    return std::uint64_t{1} << ((a * 0x9E3779B97F4A7C15ULL) >> 58);
}

// Visits the routines there were when the pass began. The list only grows during a pass (routines started
// meanwhile are appended, and wait for the next pass), so walking the first n by index sees exactly those.
template <class F>
void ForEachAtStart(F&& f) {
    const auto& list = all();
    const std::size_t n = list.size();
    const unsigned pass = resetCount;
    for (std::size_t i = 0; i < n && pass == resetCount; ++i) {
        const std::shared_ptr<RoutineState> held = list[i];  // as the old snapshot did: alive while it runs
        f(*held);
    }
}

// A routine started without an owner has nothing to outlive and always passes.
bool OwnerAlive(const RoutineState& s) {
    if (!s.owner) return true;
    auto life = s.ownerLife.lock();
    return life && life->alive;
}

// A coroutine may be destroyed only while suspended, hence the running test. Clearing the handle
// afterwards prevents a second destroy.
void Finish(RoutineState& s) {
    s.done = true;
    if (s.handle && !s.running) {
        s.handle.destroy();
        s.handle = {};
    }
}

void Resume(RoutineState& s) {
    if (s.done || !s.handle) return;
    // Cleared before resuming so the old wait cannot count again; the body's next co_await
    // describes the new one.
    s.wait = WaitKind::None;
    s.running = true;
    auto run = [&] { s.handle.resume(); };
    const bool ok = s.owner ? Guarded(*s.owner, "routine", run) : Guarded("routine", run);
    s.running = false;
    // A failed guarded run ends the routine just like reaching its end. A stop requested from
    // inside takes effect here, once the body has suspended.
    if (!ok || s.handle.done() || s.stopRequested) Finish(s);
}

bool Ready(const RoutineState& s) {
    switch (s.wait) {
        case WaitKind::Frames: return Time::frameCount() >= s.wakeFrame;
        case WaitKind::Seconds: return Time::frameCount() > s.wakeFrame && Time::timeAsDouble() >= s.wakeTime;
        case WaitKind::Realtime: return Time::frameCount() > s.wakeFrame && Time::realtimeAsDouble() >= s.wakeTime;
        case WaitKind::Until: return s.until ? s.until() : true;
        case WaitKind::Routine: {
            auto other = s.awaited.lock();
            return !other || other->done;
        }
        default: return false;
    }
}

void Compact() {
    if (std::erase_if(all(), [](const std::shared_ptr<RoutineState>& s) { return s->done && !s->running; }) == 0)
        return;
    ownerBits = 0;
    for (const auto& s : all()) ownerBits |= OwnerBit(s->owner);
}
}  // namespace

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        // The exchange empties the source, so exactly one Routine destroys the frame.
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}
Routine::~Routine() {
    // Frees a coroutine that was never handed to Routines::Start; after that, Finish does the
    // destroying.
    if (handle_) handle_.destroy();
}

using WA = Routine::WaitAwaiter;
namespace {
WA Awaiter(detail::RoutineState* state, WaitKind kind, double wakeTime = 0, int wakeFrame = 0) {
    WA a{};
    a.state = state;
    a.kind = kind;
    a.wakeTime = wakeTime;
    a.wakeFrame = wakeFrame;
    return a;
}
}  // namespace
WA Routine::promise_type::await_transform(WaitForSeconds w) {
    // The deadline is fixed when the wait begins: at time 2.0, waiting 0.5 seconds gives 2.5.
    return Awaiter(state.get(), WaitKind::Seconds, Time::timeAsDouble() + w.seconds, Time::frameCount());
}
WA Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    return Awaiter(state.get(), WaitKind::Realtime, Time::realtimeAsDouble() + w.seconds, Time::frameCount());
}
WA Routine::promise_type::await_transform(WaitForFrames w) {
    // Zero or negative counts still wait one frame. In frame 10, a wait of 3 wakes in frame 13.
    return Awaiter(state.get(), WaitKind::Frames, 0, Time::frameCount() + std::max(1, w.frames));
}
WA Routine::promise_type::await_transform(std::nullptr_t) {
    return Awaiter(state.get(), WaitKind::Frames, 0, Time::frameCount() + 1);
}
WA Routine::promise_type::await_transform(WaitForEndOfFrame) { return Awaiter(state.get(), WaitKind::EndOfFrame); }
WA Routine::promise_type::await_transform(WaitUntil w) {
    WA a = Awaiter(state.get(), WaitKind::Until);
    a.until = std::move(w.condition);
    // Tests the condition at once and notes the result in `ready`; an empty condition counts as
    // met.
    a.ready = !a.until || a.until();
    return a;
}
WA Routine::promise_type::await_transform(WaitWhile w) {
    WA a = Awaiter(state.get(), WaitKind::Until);
    auto c = std::move(w.condition);
    a.ready = !c || !c();
    // Stored as a negated Until, so Ready needs no case of its own for WaitWhile. The lambda keeps
    // its own copy of the condition for later frames.
    a.until = [c] { return !c || !c(); };
    return a;
}
WA Routine::promise_type::await_transform(const RoutineHandle& other) {
    WA a = Awaiter(state.get(), WaitKind::Routine);
    a.awaited = other.state();
    // An empty handle, or one whose routine has ended, is ready immediately.
    a.ready = !other.IsRunning();
    return a;
}

bool RoutineHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->done;
}

RoutineHandle Routines::Start(const Object* owner, Routine routine) {
    auto h = routine.release();
    if (!h) return {};
    auto state = h.promise().state;
    state->handle = h;
    state->owner = owner;
    if (owner) state->ownerLife = owner->life();
    all().push_back(state);
    ownerBits |= OwnerBit(owner);
    Resume(*state);  // runs to its first wait
    return RoutineHandle(state);
}

void Routines::Stop(const RoutineHandle& h) {
    auto s = h.state().lock();
    if (!s || s->done) return;
    // A routine stopping itself cannot have its frame destroyed under it, so the request waits for
    // Resume to act on it.
    if (s->running) {
        s->stopRequested = true;
        return;
    }
    Finish(*s);
}

void Routines::StopAll(const Object* owner) {
    // Asked for every component an object deactivation or teardown reaches; most own no routine.
    if (!(ownerBits & OwnerBit(owner))) return;
    const auto& list = all();
    if (std::none_of(list.begin(), list.end(), [&](const auto& s) { return s->owner == owner && !s->done; })) return;
    for (auto& s : std::vector(list))
        if (s->owner == owner && !s->done) Stop(RoutineHandle(s));
}

void Routines::ResumeUpdatePhase() {
    ForEachAtStart([](RoutineState& s) {
        if (s.done || s.running) return;
        // A routine with a dead owner is destroyed without being resumed, so its body never
        // touches the lost component.
        if (!OwnerAlive(s)) {
            Finish(s);
            return;
        }
        if (s.wait == WaitKind::EndOfFrame || s.wait == WaitKind::None) return;
        if (Ready(s)) Resume(s);
    });
    Compact();
}

// Visits each routine once, so one that waits for the end of frame again inside this pass resumes
// in the next one.
void Routines::ResumeEndOfFrame() {
    ForEachAtStart([](RoutineState& s) {
        if (s.done || s.running || s.wait != WaitKind::EndOfFrame) return;
        if (!OwnerAlive(s)) {
            Finish(s);
            return;
        }
        Resume(s);
    });
    Compact();
}

std::size_t Routines::RunningCount() {
    return static_cast<std::size_t>(std::count_if(all().begin(), all().end(), [](auto& s) { return !s->done; }));
}

void Routines::Reset() {
    ++resetCount;
    for (auto& s : all()) {
        s->running = false;
        Finish(*s);
    }
    all().clear();
    ownerBits = 0;
}

}  // namespace engine
