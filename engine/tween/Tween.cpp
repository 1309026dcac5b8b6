/*
 * Moves tweens and sequences through time and implements the handles that configure them. A tween
 * on its own is stepped by Advance, which uses up the delay, starts it and applies the elapsed
 * time; one inside a sequence is placed by GotoLocal instead. A sequence is itself a tween whose
 * ApplyElapsed moves a time line and places its children along it, so sequences can nest.
 * Callbacks may kill or complete the tween that runs them, which is why the phase is checked again
 * after each stage.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Log.h"
#include "engine/routines/Task.h"
#include "engine/tween/detail/TweenCore.h"

namespace engine {
namespace detail {

void RunGuardedCallback(std::string_view what, const std::function<void()>& fn) {
    Guarded(what, [&] { fn(); });
}

// A tween in a sequence is active only while its sequence is, on up through nested ones; a parent
// that no longer exists counts as ended.
bool TweenCore::IsActive() const {
    if (phase >= TweenPhase::Completed || !TargetAlive()) return false;
    if (!inSequence) return true;
    const auto p = parent.lock();
    return p && p->IsActive();
}

// Turns elapsed time into progress within the current cycle. With d = 2, e = 5 lies in cycle 2 at
// t = 0.5. Yoyo flips odd cycles, so two yoyo loops end back at progress 0.
float TweenCore::CycleProgress(float e) const {
    const float d = CycleDuration();
    if (d <= 0) return 1;
    const float total = TotalFor(d);
    int cycle;
    float t;
    // At the very end the division would name the cycle after the last, at t = 0; the last cycle
    // is held at t = 1 instead.
    if (Finite() && e >= total) {
        cycle = (loops < 1 ? 1 : loops) - 1;
        t = 1;
    } else {
        cycle = static_cast<int>(std::floor(e / d));
        t = std::clamp((e - static_cast<float>(cycle) * d) / d, 0.f, 1.f);
    }
    if (loopType == LoopType::Yoyo && (cycle & 1)) t = 1 - t;
    return t;
}

void TweenCore::Start(bool fire) {
    if (started) return;
    // Set before Capture and OnStart, so nothing they call can start the tween a second time.
    started = true;
    Capture();
    if (fire) RunTweenCallback("tween OnStart", onStart);
}

void TweenCore::Advance(float dt) {
    if (paused || phase >= TweenPhase::Completed) return;
    if (phase == TweenPhase::Waiting) {
        delayElapsed += dt;
        if (delayElapsed < delay) return;
        // Time beyond the delay is played, not lost: with a delay of 0.5, 0.4 already waited and a
        // step of 0.2, 0.1 remains.
        dt = delayElapsed - delay;
        phase = TweenPhase::Running;
    }
    if (!started) {
        Start(true);
        // OnStart may have ended the tween or destroyed its target.
        if (phase != TweenPhase::Running || !TargetAlive()) return;
    }
    float e = elapsed + dt;
    // A cycle of no length ends at once, also when looping without end.
    const float cycle = CycleDuration();
    const float total = TotalFor(cycle);
    const bool ends = (Finite() && e >= total) || cycle <= 0;
    if (ends) e = std::max(0.f, total);
    // While busy is set, CompleteNow only notes its request, so a callback cannot re-enter
    // ApplyElapsed. The request is carried out below, after OnUpdate.
    busy = true;
    ApplyElapsed(e, true);
    busy = false;
    if (phase != TweenPhase::Running) return;
    RunTweenCallback("tween OnUpdate", onUpdate);
    if (pendingComplete) {
        pendingComplete = false;
        CompleteNow(pendingCompleteCallbacks);
        return;
    }
    // OnUpdate may itself have completed the tween; without the phase check OnComplete would run
    // twice.
    if (ends && phase == TweenPhase::Running) {
        phase = TweenPhase::Completed;
        reachedEnd = true;
        RunTweenCallback("tween OnComplete", onComplete);
    }
}

// Places a child at x seconds after its start in the sequence, its delay included: with a delay of
// 1, x = 1.5 applies 0.5 seconds. It works in both directions, and x may lie outside the child's
// span.
void TweenCore::GotoLocal(float x, bool fire) {
    if (phase == TweenPhase::Killed) return;
    if (!TargetAlive()) {
        phase = TweenPhase::Killed;
        return;
    }
    const float span = SpanInSequence();
    x = std::clamp(x, 0.f, span);
    if (started && x == local) return;
    const float before = local;
    if (!started) {
        // Still inside the delay, so only the position is kept and nothing is captured. The test
        // against span lets a child with nothing after its delay start once its end is reached.
        if (x <= delay && x < span) {
            local = x;
            return;
        }
        Start(fire);
        if (phase == TweenPhase::Killed || !TargetAlive()) return;
    }
    // A child stays Running even at its end, because the line may come back and move it again.
    phase = TweenPhase::Running;
    float e = std::max(0.f, x - delay);
    if (!Finite()) e = std::min(e, CycleDuration());  // endless loops play one cycle inside a sequence
    busy = true;
    ApplyElapsed(e, fire);
    busy = false;
    local = x;
    if (phase == TweenPhase::Killed) return;
    if (fire) RunTweenCallback("tween OnUpdate", onUpdate);
    // Only the step that arrives at the end counts, so a child resting there does not complete
    // again.
    if (x >= span && before < span) {
        reachedEnd = true;
        if (fire) RunTweenCallback("tween OnComplete", onComplete);
    }
}

void TweenCore::CompleteNow(bool withCallbacks) {
    // The second half lets a child be completed although its sequence is no longer active.
    if (!IsActive() && !(inSequence && phase < TweenPhase::Completed)) return;
    if (busy) {
        pendingComplete = true;
        pendingCompleteCallbacks = withCallbacks;
        return;
    }
    if (!started) Start(withCallbacks);
    if (phase >= TweenPhase::Completed || !TargetAlive()) return;
    // An endless tween has no total, so it completes at the end of one cycle.
    const float end = Finite() ? Total() : CycleDuration();
    busy = true;
    ApplyElapsed(end, withCallbacks);
    busy = false;
    if (phase >= TweenPhase::Completed) return;
    pendingComplete = false;
    reachedEnd = true;
    // A tween completed inside a sequence leaves it: the sequence no longer drives it.
    phase = inSequence ? TweenPhase::Killed : TweenPhase::Completed;
    if (withCallbacks) RunTweenCallback("tween OnComplete", onComplete);
}

// ---------------------------------------------------------------- sequences

namespace {

// One mark on the line: a tween, a callback, or neither, which is how an appended interval is
// kept.
struct SequenceEntry {
    float start = 0;
    std::shared_ptr<TweenCore> tween;  // or
    std::function<void()> callback;
    float span = 0;  // the tween's length, fixed when the sequence starts
};

// Holds its entries sorted by start and owns their tweens, which point back through a weak parent.
// Entries can be added until Capture freezes the lengths at the start.
class SequenceCore final : public TweenCore {
public:
    std::vector<SequenceEntry> entries;
    // Where Join places its tween. Append and AppendInterval set it; inserted tweens and callbacks
    // leave it alone.
    float lastAppendStart = 0;
    int cycle = 0;  // the cycle `elapsed` lies in

    bool IsSequence() const override { return true; }

    // The line ends where its last entry ends: a tween of 2 seconds at 0 and a callback at 3 give
    // 3.
    float CycleDuration() const override {
        if (frozen) return frozenDuration;
        float d = 0;
        for (const SequenceEntry& en : entries)
            d = std::max(d, en.start + (en.tween ? en.tween->SpanInSequence() : 0.f));
        return d;
    }

    // The line cannot change once the sequence runs: its lengths are taken once.
    void Capture() override {
        for (SequenceEntry& en : entries) en.span = en.tween ? en.tween->SpanInSequence() : 0.f;
        // Must come before frozen is set, or CycleDuration would return the still empty
        // frozenDuration.
        frozenDuration = CycleDuration();
        frozen = true;
    }

    bool Accepts() const {
        if (started || phase >= TweenPhase::Completed) {
            Log::Warning("a sequence that has started or ended takes no more tweens");
            return false;
        }
        return true;
    }

    // Marks the tween as owned by this sequence. Callers ask Accepts first, so a refused tween is
    // left unmarked.
    bool Adopt(const std::shared_ptr<TweenCore>& t) {
        if (!t) return false;
        if (t.get() == this || t->inSequence || t->started || t->phase >= TweenPhase::Completed) {
            Log::Warning("a tween that is running, ended or already in a sequence cannot join a sequence");
            return false;
        }
        t->inSequence = true;
        t->parent = std::static_pointer_cast<TweenCore>(shared_from_this());
        // A sequence without a target takes over the first one its children bring.
        if (!targetLife) targetLife = t->targetLife;
        return true;
    }

    // Negative times land at 0. MoveLine needs the sorted order, as it stops at the first entry
    // beyond its goal.
    void Add(float at, std::shared_ptr<TweenCore> t, std::function<void()> cb) {
        SequenceEntry en{std::max(0.f, at), std::move(t), std::move(cb)};
        // Entries stay ordered by start; equal starts keep the order they were added in.
        const auto pos = std::upper_bound(entries.begin(), entries.end(), en.start,
                                          [](float s, const SequenceEntry& e) { return s < e.start; });
        entries.insert(pos, std::move(en));
    }

    // lastAppendStart moves along, so a later Join still meets the tween appended last.
    void Shift(float by) {
        for (SequenceEntry& en : entries) en.start += by;
        lastAppendStart += by;
    }

    // Maps elapsed time to an eased place on the line. The cycle is passed in because a boundary
    // belongs to two: with d = 4, linear ease and Restart, e = 4 is place 4 in cycle 0 but place 0
    // in cycle 1.
    float Line(int c, float e) const {
        const float d = CycleDuration();
        if (d <= 0) return 0;
        float t = std::clamp((e - static_cast<float>(c) * d) / d, 0.f, 1.f);
        if (loopType == LoopType::Yoyo && (c & 1)) t = 1 - t;
        return d * EaseValue(ease, t);
    }

    bool Stopped() const { return phase == TweenPhase::Killed || phase == TweenPhase::Completed; }

    // Moves the line from `from` to `to` (within one cycle), playing what lies between.
    void MoveLine(float from, float to, bool fire) {
        if (to == from) return;
        if (to > from) {
            for (std::size_t i = 0; i < entries.size() && !Stopped(); ++i) {
                SequenceEntry& en = entries[i];
                if (en.start > to) break;
                if (en.tween) {
                    // Skips children that were passed earlier and already stand at their end; one
                    // left short of it is still moved there.
                    if (en.start + en.span < from && en.tween->local >= en.span) continue;
                    // Entries are fixed while the sequence runs, and it holds them: no copies needed.
                    en.tween->GotoLocal(to - en.start, fire);
                } else if (fire && en.callback && (en.start > from || (en.start == 0 && from == 0))) {
                    // Covers starts after from and up to to, so stopping on a callback at 2 and
                    // going on does not fire it twice. A callback at 0 has no step before it and
                    // fires on leaving 0.
                    RunTweenCallback("sequence callback", en.callback);
                }
            }
        } else {
            // Backwards, later entries are undone first, so where two children drive the same
            // value the earlier one has the final say. Callbacks do not fire on the way back.
            for (std::size_t i = entries.size(); i-- > 0 && !Stopped();) {
                if (i >= entries.size()) continue;
                SequenceEntry& en = entries[i];
                if (!en.tween || en.start > from) continue;
                if (!en.tween->started) continue;
                en.tween->GotoLocal(to - en.start, fire);
            }
        }
    }

    // Puts started children back to 0 without callbacks, last to first. They stay started, so
    // nothing is captured again, and local = 0 lets them reach their end anew.
    void Rewind() override {
        for (std::size_t i = entries.size(); i-- > 0;) {
            TweenCore* t = entries[i].tween.get();
            if (!t || !t->started || t->phase == TweenPhase::Killed || !t->TargetAlive()) continue;
            t->busy = true;
            t->Rewind();
            t->ApplyElapsed(0, false);
            t->busy = false;
            t->local = 0;
        }
        elapsed = 0;
        cycle = 0;
    }

    // Walks from the old elapsed time to e one cycle at a time. With d = 2, linear ease and
    // Restart, going from 1 to 3 moves the line from 1 to 2, rewinds the children, then moves it
    // from 0 to 1.
    void ApplyElapsed(float e, bool fire) override {
        const float d = CycleDuration();
        if (d <= 0) {
            // Everything sits at 0: play it once.
            if (!firedInstant) {
                firedInstant = true;
                for (std::size_t i = 0; i < entries.size() && !Stopped(); ++i) {
                    const SequenceEntry& en = entries[i];
                    if (en.tween)
                        en.tween->GotoLocal(0, fire);
                    else if (fire)
                        RunTweenCallback("sequence callback", en.callback);
                }
            }
            elapsed = e;
            return;
        }
        const int lastCycle = Finite() ? std::max(1, loops) - 1 : std::numeric_limits<int>::max();
        float pos = elapsed;
        // Each pass either reaches e or crosses one cycle boundary; a bound keeps a huge step from spinning.
        for (int guard = 0; guard < 100000 && pos != e && !Stopped(); ++guard) {
            const float cStart = static_cast<float>(cycle) * d, cEnd = cStart + d;
            const bool forward = e > pos;
            const float target = std::clamp(e, cStart, cEnd);
            MoveLine(Line(cycle, pos), Line(cycle, target), fire);
            pos = target;
            // Landing exactly on a boundary stays in the finished cycle; the next call crosses it.
            if (pos == e || Stopped()) break;
            if (forward) {
                if (cycle >= lastCycle) break;
                ++cycle;
                // Yoyo needs no rewind, since its next cycle begins where the line already stands.
                if (loopType == LoopType::Restart) RewindChildren();
            } else {
                if (cycle == 0) break;
                --cycle;
                // Going back into an earlier Restart cycle enters it at its end, so the children
                // are first put at theirs.
                if (loopType == LoopType::Restart) ForwardChildren();
            }
            pos = static_cast<float>(cycle) * d + (forward ? 0 : d);
        }
        elapsed = e;
    }

private:
    bool firedInstant = false;
    bool frozen = false;
    float frozenDuration = 0;

    void RewindChildren() {
        // Rewind also clears elapsed and cycle, which ApplyElapsed is still counting with.
        const float keepElapsed = elapsed;
        const int keepCycle = cycle;
        Rewind();
        elapsed = keepElapsed;
        cycle = keepCycle;
    }
    void ForwardChildren() {
        for (SequenceEntry& en : entries)
            if (en.tween && !Stopped()) en.tween->GotoLocal(en.span, false);
    }
};

SequenceCore* AsSequence(const std::shared_ptr<TweenCore>& c) {
    return c && c->IsSequence() ? static_cast<SequenceCore*>(c.get()) : nullptr;
}

}  // namespace
}  // namespace detail

// ---------------------------------------------------------------- handles

using detail::TweenCore;
using detail::TweenPhase;

// Ended means no longer active: killed or without its target, as well as played out. An empty
// completion has ended too.
TweenCompletion::operator WaitUntil() const {
    return WaitUntil{[c = core_] { return !c || !c->IsActive(); }};
}
bool TweenCompletion::Ended() const { return !core_ || !core_->IsActive(); }
void TweenCompletion::await_suspend(std::coroutine_handle<> h) const {
    // The awaiter goes on at a task point of the frame, not inside the call that ended the tween.
    Task::ResumeWhen(h, [c = core_] { return !c || !c->IsActive(); });
}

Tween Tween::SetEase(Ease ease) {
    if (core_) core_->ease = ease;
    return *this;
}
Tween Tween::SetDelay(float seconds) {
    // Ignored once started; a delay that is not finite becomes 0.
    if (core_ && !core_->started) core_->delay = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
    return *this;
}
Tween Tween::SetLoops(int loops, LoopType type) {
    if (core_ && core_->phase < TweenPhase::Completed) {
        // Every negative count is stored as -1, and 0 as 1.
        core_->loops = loops < 0 ? -1 : std::max(1, loops);
        core_->loopType = type;
    }
    return *this;
}
Tween Tween::SetUnscaled(bool unscaled) {
    if (core_) core_->unscaled = unscaled;
    return *this;
}
Tween Tween::SetId(std::string id) {
    if (core_) core_->id = std::move(id);
    return *this;
}
Tween Tween::From() {
    // From applies only before the start, while Capture has yet to run.
    if (core_ && core_->IsActive() && !core_->started) core_->SwapFrom();
    return *this;
}
Tween Tween::From(float start) {
    if (core_ && core_->IsActive() && !core_->started) core_->SetFromValue(start);
    return *this;
}
Tween Tween::From(const Vector2& start) {
    if (core_ && core_->IsActive() && !core_->started) core_->SetFromValue(start);
    return *this;
}
Tween Tween::From(const Vector3& start) {
    if (core_ && core_->IsActive() && !core_->started) core_->SetFromValue(start);
    return *this;
}
Tween Tween::From(const Color& start) {
    if (core_ && core_->IsActive() && !core_->started) core_->SetFromValue(start);
    return *this;
}
Tween Tween::OnStart(std::function<void()> fn) {
    if (core_) core_->onStart = std::move(fn);
    return *this;
}
Tween Tween::OnUpdate(std::function<void()> fn) {
    if (core_) core_->onUpdate = std::move(fn);
    return *this;
}
Tween Tween::OnComplete(std::function<void()> fn) {
    if (core_) core_->onComplete = std::move(fn);
    return *this;
}
Tween Tween::Pause() {
    if (core_) core_->paused = true;
    return *this;
}
Tween Tween::Play() {
    if (core_) core_->paused = false;
    return *this;
}

void Tween::Kill(bool complete) {
    if (!core_) return;
    if (complete) core_->CompleteNow(true);
    core_->Kill();
}
void Tween::Complete(bool withCallbacks) {
    if (core_) core_->CompleteNow(withCallbacks);
}

bool Tween::IsActive() const { return core_ && core_->IsActive(); }
bool Tween::IsPlaying() const {
    // A child waiting out its delay has not reached Running, so being in a sequence is enough.
    return IsActive() && !core_->paused && (core_->phase == TweenPhase::Running || core_->inSequence);
}
// Read from reachedEnd, because a child that finishes inside a sequence does not enter the
// Completed phase.
bool Tween::IsComplete() const { return core_ && core_->reachedEnd; }
float Tween::Elapsed() const { return core_ ? core_->elapsed : 0.f; }
float Tween::Duration(bool includeLoops) const {
    if (!core_) return 0;
    return includeLoops ? core_->Total() : core_->CycleDuration();
}
const std::string& Tween::Id() const {
    static const std::string none;
    return core_ ? core_->id : none;
}

// ---------------------------------------------------------------- sequences

Sequence Sequence::Create() {
    auto core = std::make_shared<detail::SequenceCore>();
    // The sequence's own ease bends the whole line; linear keeps the children's timing as written.
    core->ease = Ease::Linear;
    detail::RegisterTween(core);
    return Sequence(core);
}
Sequence Sequence::Create(const Object& target) {
    Sequence s = Create();
    s.core_->targetLife = target.life();
    return s;
}

Sequence Sequence::Append(const Tween& t) {
    auto* s = detail::AsSequence(core_);
    if (!s || !s->Accepts() || !s->Adopt(t.core())) return *this;
    // Read before the tween is added, so this is the end of the line so far.
    const float at = s->CycleDuration();
    s->lastAppendStart = at;
    s->Add(at, t.core(), {});
    return *this;
}
Sequence Sequence::Prepend(const Tween& t) {
    auto* s = detail::AsSequence(core_);
    if (!s || !s->Accepts() || !s->Adopt(t.core())) return *this;
    // Shifting first makes room at 0 and leaves the new tween itself unshifted.
    s->Shift(t.core()->SpanInSequence());
    s->Add(0, t.core(), {});
    return *this;
}
Sequence Sequence::Join(const Tween& t) {
    auto* s = detail::AsSequence(core_);
    if (!s || !s->Accepts() || !s->Adopt(t.core())) return *this;
    s->Add(s->lastAppendStart, t.core(), {});
    return *this;
}
Sequence Sequence::Insert(float atTime, const Tween& t) {
    auto* s = detail::AsSequence(core_);
    if (!s || !s->Accepts() || !s->Adopt(t.core())) return *this;
    s->Add(std::isfinite(atTime) ? atTime : 0.f, t.core(), {});
    return *this;
}
Sequence Sequence::AppendInterval(float seconds) {
    auto* s = detail::AsSequence(core_);
    // Written as !(seconds > 0) so that NaN is refused as well.
    if (!s || !s->Accepts() || !(seconds > 0) || !std::isfinite(seconds)) return *this;
    // An interval is an empty mark at its end: it only lengthens the line.
    const float at = s->CycleDuration();
    // The gap's beginning, so a Join after an interval runs alongside the gap.
    s->lastAppendStart = at;
    s->Add(at + seconds, nullptr, {});
    return *this;
}
Sequence Sequence::PrependInterval(float seconds) {
    auto* s = detail::AsSequence(core_);
    if (!s || !s->Accepts() || !(seconds > 0) || !std::isfinite(seconds)) return *this;
    s->Shift(seconds);
    return *this;
}
Sequence Sequence::AppendCallback(std::function<void()> fn) {
    auto* s = detail::AsSequence(core_);
    if (!s || !s->Accepts()) return *this;
    s->Add(s->CycleDuration(), nullptr, std::move(fn));
    return *this;
}
Sequence Sequence::InsertCallback(float atTime, std::function<void()> fn) {
    auto* s = detail::AsSequence(core_);
    if (!s || !s->Accepts()) return *this;
    s->Add(std::isfinite(atTime) ? atTime : 0.f, nullptr, std::move(fn));
    return *this;
}

}  // namespace engine
