#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/routines/Routine.h"
#include "engine/tween/Ease.h"

namespace engine {

class Object;

enum class LoopType {
    Restart,  // every cycle runs again from the start values
    Yoyo,     // every other cycle runs backwards
};

namespace detail {
class TweenCore;
}

// What `co_await tween.WaitForCompletion()` waits on. In a routine it converts to a WaitUntil (resumed in the
// update phase after the tween ended); in a Task it is awaited directly (resumed at the next task point). The
// wait ends when the tween completes, is killed, or dies with its target; an empty handle does not wait.
class TweenCompletion {
public:
    explicit TweenCompletion(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}
    operator WaitUntil() const;  // NOLINT: lets routines co_await it
    bool Ended() const;

    bool await_ready() const { return Ended(); }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}

private:
    std::shared_ptr<detail::TweenCore> core_;
};

// A handle to a running tween: cheap to copy, all copies share one state. A handle outlives its tween safely:
// once the tween completed, was killed or lost its target, IsActive() is false and every call does nothing.
// A default-constructed handle names no tween.
//
// Options return the handle so that they chain: Tweens::Scale(t, 1.f, 0.5f).SetEase(Ease::OutBack).OnComplete(f).
// They are meant for the frame the tween is made in; changing duration-shaping options of a running tween
// (delay, loops) applies from the next update.
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

    Tween SetEase(Ease ease);
    Tween SetDelay(float seconds);
    Tween SetLoops(int loops, LoopType type = LoopType::Restart);  // loops = cycles; -1 runs without end
    Tween SetUnscaled(bool unscaled = true);  // advance with unscaled time (ignores the time scale)
    Tween SetId(std::string id);
    // Run from the given end value to the value the target has now; the start is applied at once.
    Tween From();
    // Run from `start` (applied at once) to the tween's end value. A float on a vector tween sets every axis.
    Tween From(float start);
    Tween From(const Vector2& start);
    Tween From(const Vector3& start);
    Tween From(const Color& start);
    Tween OnStart(std::function<void()> fn);     // once, when the tween first runs (after its delay)
    Tween OnUpdate(std::function<void()> fn);    // after every update that changed the value
    Tween OnComplete(std::function<void()> fn);  // once, when the last cycle ends (not on a plain kill)
    Tween Pause();
    Tween Play();

    // Stops the tween where it stands; with complete = true it first jumps to the end and runs OnComplete.
    void Kill(bool complete = false);
    // Jumps to the end value of the last cycle (one cycle for endless loops) and ends the tween; OnStart (if the
    // tween had not started yet) and OnComplete run only when withCallbacks is set.
    void Complete(bool withCallbacks = true);

    bool IsActive() const;                            // alive: waiting out its delay, running or paused
    bool IsPlaying() const;                           // active, not paused and past its delay
    bool IsComplete() const;                          // ended by reaching (or being sent to) its end
    float Elapsed() const;                            // seconds run past the delay, over all cycles
    float Duration(bool includeLoops = false) const;  // one cycle, or all of them (-1 when endless)
    const std::string& Id() const;

    TweenCompletion WaitForCompletion() const { return TweenCompletion(core_); }

    explicit operator bool() const { return IsActive(); }
    bool IsSameAs(const Tween& o) const { return core_ == o.core_; }
    const std::shared_ptr<detail::TweenCore>& core() const { return core_; }

protected:
    std::shared_ptr<detail::TweenCore> core_;
};

// A tween made of tweens placed on one time line. Tweens added to a sequence stop running by themselves and play
// at their place in it (their own delay and loops included; endless loops count as one cycle). The sequence's
// ease is Linear unless set; its loops repeat the whole line. The sequence dies with its target: the object
// given to Create, else the target of the first tween added.
class Sequence : public Tween {
public:
    Sequence() = default;  // names no sequence; use Create()
    static Sequence Create();
    static Sequence Create(const Object& target);

    Sequence Append(const Tween& t);   // after everything so far
    Sequence Prepend(const Tween& t);  // before everything so far (which moves later)
    Sequence Join(const Tween& t);     // with the last appended or joined tween
    Sequence Insert(float atTime, const Tween& t);
    Sequence AppendInterval(float seconds);
    Sequence PrependInterval(float seconds);
    Sequence AppendCallback(std::function<void()> fn);
    Sequence InsertCallback(float atTime, std::function<void()> fn);

    Sequence SetEase(Ease ease) {
        Tween::SetEase(ease);
        return *this;
    }
    Sequence SetDelay(float s) {
        Tween::SetDelay(s);
        return *this;
    }
    Sequence SetLoops(int loops, LoopType type = LoopType::Restart) {
        Tween::SetLoops(loops, type);
        return *this;
    }
    Sequence SetUnscaled(bool u = true) {
        Tween::SetUnscaled(u);
        return *this;
    }
    Sequence SetId(std::string id) {
        Tween::SetId(std::move(id));
        return *this;
    }
    Sequence OnStart(std::function<void()> fn) {
        Tween::OnStart(std::move(fn));
        return *this;
    }
    Sequence OnUpdate(std::function<void()> fn) {
        Tween::OnUpdate(std::move(fn));
        return *this;
    }
    Sequence OnComplete(std::function<void()> fn) {
        Tween::OnComplete(std::move(fn));
        return *this;
    }
    Sequence Pause() {
        Tween::Pause();
        return *this;
    }
    Sequence Play() {
        Tween::Play();
        return *this;
    }

private:
    explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}
};

}  // namespace engine
