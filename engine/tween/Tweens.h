#pragma once
#include <concepts>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class Object;
class Transform;

template <class T>
concept TweenValue =
    std::same_as<T, float> || std::same_as<T, Vector2> || std::same_as<T, Vector3> || std::same_as<T, Color>;

namespace detail {
template <TweenValue T>
Tween MakeValueTween(const Object& target, std::function<T()> getter, std::function<void(const T&)> setter, T to,
                     float duration);
Tween MakeAlphaTween(const Object& target, std::function<Color()> getter, std::function<void(const Color&)> setter,
                     float alpha, float duration);
}  // namespace detail

// Making and controlling tweens. Every tween has a target object: it dies with it (killed, no callbacks) and
// Kill/Complete by target find it. A new tween starts advancing in the frame's tween step; tweens on one target
// do not cancel each other. The default ease is OutQuad, on scaled time.
class Tweens {
public:
    // Transform tweens (the target is the transform). Moves and jumps work in world space unless named Local.
    static Tween Move(Transform& t, const Vector3& to, float duration);
    static Tween LocalMove(Transform& t, const Vector3& to, float duration);
    static Tween MoveX(Transform& t, float to, float duration);
    static Tween MoveY(Transform& t, float to, float duration);
    static Tween LocalMoveX(Transform& t, float to, float duration);
    static Tween LocalMoveY(Transform& t, float to, float duration);
    static Tween Scale(Transform& t, const Vector3& to, float duration);  // local scale
    static Tween Scale(Transform& t, float to, float duration);           // uniform local scale
    static Tween RotateZ(Transform& t, float toDegrees, float duration);
    static Tween LocalRotateZ(Transform& t, float toDegrees, float duration);

    // Oscillations around the value the target has when the tween starts, ending exactly on it. vibrato: how many
    // times it swings (at least 1); elasticity in [0, 1]: how far each swing goes back past the start compared
    // with the swing toward the punch (0: never past the start, 1: as far). The curve is run through the ease.
    static Tween PunchScale(Transform& t, const Vector3& punch, float duration, int vibrato = 10, float elasticity = 1);
    static Tween PunchPosition(Transform& t, const Vector3& punch, float duration, int vibrato = 10,
                               float elasticity = 1);  // local position
    // Random offsets within `strength` on each axis (a zero axis never moves), `vibrato` of them; randomness
    // (degrees, 0-180) is how far each offset's direction may stray from the opposite of the previous one;
    // with fadeOut the offsets shrink to nothing. Ends exactly on the start value. Local position / scale.
    static Tween ShakePosition(Transform& t, float duration, const Vector3& strength, int vibrato = 10,
                               float randomness = 90, bool fadeOut = true);
    static Tween ShakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10,
                               float randomness = 90, bool fadeOut = true);
    static Tween ShakeScale(Transform& t, float duration, const Vector3& strength, int vibrato = 10,
                            float randomness = 90, bool fadeOut = true);
    static Tween ShakeScale(Transform& t, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                            bool fadeOut = true);
    // Moves to `end` (taken when the call is made) in `numJumps` hops of height `jumpPower` above the straight
    // line; lands exactly on `end`. The ease shapes progress along the whole path.
    static Tween Jump(Transform& t, const Vector3& end, float jumpPower, int numJumps, float duration);
    static Tween LocalJump(Transform& t, const Vector3& end, float jumpPower, int numJumps, float duration);

    // Any value of an object: a float, Vector2, Vector3 or Color read through `getter` when the tween starts and
    // written through `setter` on every update.
    //   Tweens::To(group, [&] { return group.alpha; }, [&](float a) { group.alpha = a; }, 1.f, 0.2f);
    template <TweenValue T, class Getter, class Setter>
    static Tween To(const Object& target, Getter&& getter, Setter&& setter, T to, float duration) {
        return detail::MakeValueTween<T>(target, std::function<T()>(std::forward<Getter>(getter)),
                                         std::function<void(const T&)>(std::forward<Setter>(setter)), to, duration);
    }
    // Only the alpha of a colour; the other channels are read afresh on every update, so a colour change made
    // meanwhile stays.
    template <class Getter, class Setter>
    static Tween ToAlpha(const Object& target, Getter&& getter, Setter&& setter, float alpha, float duration) {
        return detail::MakeAlphaTween(target, std::function<Color()>(std::forward<Getter>(getter)),
                                      std::function<void(const Color&)>(std::forward<Setter>(setter)), alpha, duration);
    }

    // Control. Counts are of tweens affected. Tweens held inside sequences are reached through their sequence.
    static int Kill(std::string_view id, bool complete = false);
    static int Kill(const Object& target, bool complete = false);
    static int Complete(std::string_view id, bool withCallbacks = true);
    static int Complete(const Object& target, bool withCallbacks = true);
    static int KillAll(bool complete = false);
    static bool IsTweening(const Object& target);
    static std::size_t ActiveCount();

    // Advances every tween; the frame loop calls it once a frame (after delayed calls). Exposed for benchmarks.
    static void Update(float scaledDelta, float unscaledDelta);
    // Drops every tween without callbacks (a fresh start).
    static void Reset();
};

}  // namespace engine
