#pragma once
// Internal to the tween module: the shared state behind a Tween handle.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/base/Object.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine::detail {

using TweenAnyValue = std::variant<float, Vector2, Vector3, Color>;

enum class TweenPhase : std::uint8_t { Waiting, Running, Completed, Killed };

class TweenCore : public std::enable_shared_from_this<TweenCore> {
public:
    virtual ~TweenCore() = default;

    // settings
    float duration = 0;  // one cycle
    float delay = 0;
    Ease ease = kDefaultEase;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool paused = false;
    std::string id;
    std::function<void()> onStart, onUpdate, onComplete;

    LifeToken targetLife;             // none: no target (a sequence before its first tween)
    std::weak_ptr<TweenCore> parent;  // the sequence holding it
    bool inSequence = false;

    // state
    TweenPhase phase = TweenPhase::Waiting;
    bool started = false;     // start values taken, OnStart run
    bool reachedEnd = false;  // completed (also inside a sequence)
    bool busy = false;        // inside its own update (re-entrant Complete is deferred)
    bool pendingComplete = false, pendingCompleteCallbacks = false;
    float delayElapsed = 0;
    float elapsed = 0;  // past the delay, over all cycles
    float local = 0;    // inside a sequence: position including the delay

    bool TargetAlive() const { return !targetLife || targetLife->alive; }
    bool IsActive() const;
    bool Finite() const { return loops >= 0; }
    virtual float CycleDuration() const { return duration; }
    float Total() const { return TotalFor(CycleDuration()); }
    // Total() for a cycle duration already at hand.
    float TotalFor(float cycle) const { return Finite() ? cycle * static_cast<float>(loops < 1 ? 1 : loops) : -1; }
    // Length inside a sequence: delay plus every cycle (one for endless loops).
    float SpanInSequence() const { return delay + CycleDuration() * static_cast<float>(loops < 1 ? 1 : loops); }
    // Linear progress of one cycle at elapsed e, with yoyo cycles reversed.
    float CycleProgress(float e) const;

    // Takes the start values (once).
    virtual void Capture() {}
    // Shows the state at elapsed e (0 .. Total); `fire` allows callbacks of nested tweens.
    virtual void ApplyElapsed(float e, bool fire) = 0;
    // Back to the start of the first cycle without callbacks (a restarting sequence replays it).
    virtual void Rewind() {}
    // From(): the end value is the current value, the start is the given end (applied at once).
    virtual void SwapFrom() {}
    virtual void SetFromValue(const TweenAnyValue&) {}
    virtual bool IsSequence() const { return false; }

    // Root tweens: one frame's advance.
    void Advance(float dt);
    // Nested tweens: go to position x (delay included) of the parent's line.
    void GotoLocal(float x, bool fire);
    void Start(bool fire);
    void CompleteNow(bool withCallbacks);
    void Kill() {
        if (phase < TweenPhase::Completed) phase = TweenPhase::Killed;
    }
};

// Calls fn, when set, through the engine's fault guard.
void RunGuardedCallback(std::string_view what, const std::function<void()>& fn);
inline void RunTweenCallback(std::string_view what, const std::function<void()>& fn) {
    if (fn) RunGuardedCallback(what, fn);
}

// Registers a new core with the frame step.
void RegisterTween(const std::shared_ptr<TweenCore>& core);

}  // namespace engine::detail
