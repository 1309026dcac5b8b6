/*
 * Makes tweens for transform properties and for caller-supplied getters and setters, keeps them in
 * one registry, and moves them forward from the engine system's AfterUpdate hook. A factory pairs
 * an accessor, which reads and writes the property, with a core that turns elapsed time into a
 * value; Finish then ties the core to its target's life, cleans the duration and registers it. A
 * core needs its start value, from Capture or a fixed one, before ApplyElapsed can write sensible
 * values. The update pass advances the cores that stand outside sequences, then drops the ended
 * ones and takes in those made meanwhile. The calls that kill, complete or count tweens walk the
 * same registry.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Time.h"
#include "engine/core/Systems.h"
#include "engine/core/Transform.h"
#include "engine/tween/detail/TweenCore.h"

namespace engine {
namespace detail {
namespace {

// ---------------------------------------------------------------- values

// a·(1−u) + b·u: exact at both ends.
float Mix(float a, float b, float u) { return a * (1 - u) + b * u; }
// u is not clamped, so an ease that overshoots carries through: from 0 to 10 at u = 1.1 gives 11.
float LerpValue(float a, float b, float u) { return Mix(a, b, u); }
Vector2 LerpValue(const Vector2& a, const Vector2& b, float u) { return {Mix(a.x, b.x, u), Mix(a.y, b.y, u)}; }
Vector3 LerpValue(const Vector3& a, const Vector3& b, float u) {
    return {Mix(a.x, b.x, u), Mix(a.y, b.y, u), Mix(a.z, b.z, u)};
}
// Alpha is mixed like the other channels, without weighting the colour by it. With u outside 0 to
// 1 a channel can leave the range of its two ends.
Color LerpValue(const Color& a, const Color& b, float u) {
    return {Mix(a.r, b.r, u), Mix(a.g, b.g, u), Mix(a.b, b.b, u), Mix(a.a, b.a, u)};
}

// A stored start value of another kind than the property's: what it means for the property.
template <class T, class X>
T ConvertOne(const X& x, const T& fallback) {
    // The chain is resolved at compile time for each pair of types, and the first match wins. The
    // same-type case has to come first, since the float case further down reads x.x, which a plain
    // float does not have.
    if constexpr (std::is_same_v<X, T>) {
        return x;
    } else if constexpr (std::is_same_v<X, float> && std::is_same_v<T, Vector2>) {
        return Vector2{x, x};
    } else if constexpr (std::is_same_v<X, float> && std::is_same_v<T, Vector3>) {
        return Vector3{x, x, x};
    } else if constexpr (std::is_same_v<X, float> && std::is_same_v<T, Color>) {
        return Color{fallback.r, fallback.g, fallback.b, x};  // a float on a colour: its alpha
    } else if constexpr (std::is_same_v<X, Vector2> && std::is_same_v<T, Vector3>) {
        // A Vector2 says nothing about depth, so z stays what the property has now.
        return Vector3{x.x, x.y, fallback.z};
    } else if constexpr (std::is_same_v<X, Vector3> && std::is_same_v<T, Vector2>) {
        return Vector2{x.x, x.y};
    } else if constexpr (std::is_same_v<T, float> && !std::is_same_v<X, Color>) {
        // Only the two vector types get here, and a float property takes their x.
        return x.x;
    } else {
        // What is left has no useful meaning, such as a colour for a vector or a vector for a
        // colour. The given value is ignored and the property's current value is used instead.
        return fallback;
    }
}

// The variant's held type picks the ConvertOne case. Callers pass the property's current value as
// fallback, which fills the components that the given value lacks.
template <class T>
T Convert(const TweenAnyValue& v, const T& fallback) {
    return std::visit([&](const auto& x) -> T { return ConvertOne<T>(x, fallback); }, v);
}

// Negative, NaN and infinite durations all become 0, so the cores never hold a duration that is
// not finite.
float Sanitize(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.f; }

// ---------------------------------------------------------------- accessors

enum class Prop {
    Position,
    LocalPosition,
    PositionX,
    PositionY,
    LocalX,
    LocalY,
    LocalScale,
    RotationZ,
    LocalRotationZ
};

// Holds a bare pointer and does not keep the transform alive. Tweens::Update therefore checks the
// target before it lets a core advance. Get and Set must map each Prop to the same property, or a
// tween would start from one value and write to another; LocalPosition is the default case in
// both.
struct TransformVector {
    Transform* t;
    Prop prop;
    Vector3 Get() const {
        switch (prop) {
            case Prop::Position: return t->position();
            case Prop::LocalScale: return t->localScale;
            default: return t->localPosition;
        }
    }
    void Set(const Vector3& v) const {
        switch (prop) {
            case Prop::Position: t->SetPosition(v); break;
            case Prop::LocalScale: t->localScale = v; break;
            default: t->localPosition = v; break;
        }
    }
};

struct TransformFloat {
    Transform* t;
    Prop prop;
    float Get() const {
        switch (prop) {
            case Prop::PositionX: return t->position().x;
            case Prop::PositionY: return t->position().y;
            case Prop::LocalX: return t->localPosition.x;
            case Prop::LocalY: return t->localPosition.y;
            case Prop::RotationZ: return t->rotationZ();
            default: return t->localRotationZ;
        }
    }
    // Prop values not named here fall to the local rotation, in Get as well as in Set, so a new
    // float property needs a case in both.
    void Set(float v) const {
        switch (prop) {
            case Prop::PositionX:
            case Prop::PositionY: {
                // The whole position is read afresh at each write and one axis replaced. A MoveX
                // and a MoveY can thus run together on one transform, each leaving the other's
                // axis as it finds it.
                Vector3 p = t->position();
                (prop == Prop::PositionX ? p.x : p.y) = v;
                t->SetPosition(p);
                break;
            }
            case Prop::LocalX: t->localPosition.x = v; break;
            case Prop::LocalY: t->localPosition.y = v; break;
            case Prop::RotationZ: t->SetRotationZ(v); break;
            default: t->localRotationZ = v; break;
        }
    }
};

template <class T>
struct FunctionAccess {
    // Either function may be empty: a missing getter reads as T{} and a missing setter drops the
    // write, where calling an empty std::function would throw.
    std::function<T()> get;
    std::function<void(const T&)> set;
    T Get() const { return get ? get() : T{}; }
    void Set(const T& v) const {
        if (set) set(v);
    }
};

// Shows a colour property as a single float, its alpha, so that ValueCore<float> can drive it.
struct AlphaAccess {
    std::function<Color()> get;
    std::function<void(const Color&)> set;
    float Get() const { return get ? get().a : 0.f; }
    void Set(float a) const {
        // Both functions are needed to write: without the getter there would be no red, green and
        // blue to hand back.
        if (!get || !set) return;
        // Reading the colour at each write keeps changes that other code makes to red, green and
        // blue while the fade runs.
        Color c = get();
        c.a = a;
        set(c);
    }
};

// ---------------------------------------------------------------- cores

template <class T, class Access>
class ValueCore final : public TweenCore {
public:
    ValueCore(Access a, T to) : access(std::move(a)), end(to) {}
    Access access;
    T start{}, end{};
    // Set once a From call has chosen the start; Capture then leaves it alone instead of reading
    // the property over it.
    bool startFixed = false;

    void Capture() override {
        if (!startFixed) start = access.Get();
    }
    // Elapsed time becomes cycle progress, then eased progress, then a value. With start 2, end 6
    // and eased progress 0.25 the property gets 2 * 0.75 + 6 * 0.25 = 3.
    void ApplyElapsed(float e, bool) override {
        elapsed = e;
        access.Set(LerpValue(start, end, EaseValue(ease, CycleProgress(e))));
    }
    // Turns the tween round: a property at 5 with end value 8 is set to 8 and then runs back to 5.
    // The current value has to be read before the write, which replaces it.
    void SwapFrom() override {
        const T current = access.Get();
        start = end;
        end = current;
        startFixed = true;
        access.Set(start);
    }
    // The end value stays as it was; only the start is replaced and shown at once.
    void SetFromValue(const TweenAnyValue& v) override {
        start = Convert<T>(v, access.Get());
        startFixed = true;
        access.Set(start);
    }
};

// Punch: h = vibrato + 1 half-waves of a sine; the first swing reaches the full punch, later ones shrink
// linearly to nothing at the end; swings back past the start are scaled by the elasticity.
float PunchCurve(float u, int vibrato, float elasticity) {
    // Gives an exact 0 at both ends, so the property returns to its very start value. Eased
    // progress that overshoots below 0 or above 1 also counts as an end.
    if (u <= 0 || u >= 1) return 0;
    constexpr float kPi = 3.14159265358979323846f;
    // A vibrato of 1 gives h = 2, one full sine wave: out during the first half, past the start
    // during the second.
    const float h = static_cast<float>(std::max(1, vibrato) + 1);
    const float firstPeak = 1 / (2 * h);
    // The envelope stays 1 up to the first peak, so that swing reaches the full punch. With
    // vibrato 3, h is 4 and the first peak lies at u = 0.125. The second, at u = 0.375, has
    // envelope 0.625 / 0.875 = 0.71 and a sine of -1, so elasticity 0.5 makes it about -0.36.
    const float envelope = u <= firstPeak ? 1.f : (1 - u) / (1 - firstPeak);
    float s = std::sin(kPi * h * u);
    if (s < 0) s *= elasticity;
    return s * envelope;
}

// Adds a swinging offset to the captured start. It writes the whole vector each time, so changes
// made elsewhere to the same property during the punch are overwritten.
class PunchCore final : public TweenCore {
public:
    // With elasticity held to 0 to 1, a swing back is never larger than the envelope allows; 0
    // removes the swings past the start altogether.
    PunchCore(TransformVector a, Vector3 p, int v, float el)
        : access(a), punch(p), vibrato(std::max(1, v)), elasticity(std::clamp(el, 0.f, 1.f)) {}
    TransformVector access;
    Vector3 punch;
    int vibrato;
    float elasticity;
    Vector3 start{};

    void Capture() override { start = access.Get(); }
    void ApplyElapsed(float e, bool) override {
        elapsed = e;
        const float f = PunchCurve(EaseValue(ease, CycleProgress(e)), vibrato, elasticity);
        access.Set(f == 0 ? start : start + punch * f);
    }
};

// splitmix64: each shake draws its own offsets, so shakes never disturb the game's shared generator.
std::uint64_t gShakeState = 0x5eedf00dULL;
// The state moves on by a constant step and the result is a scrambled copy of it, so the same
// order of calls after the same seed gives the same numbers.
std::uint64_t NextBits() {
    std::uint64_t z = (gShakeState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
// The top 24 bits fit a float's precision exactly. The largest result is therefore just below 1
// and cannot round up to it.
float NextUnit() { return static_cast<float>(NextBits() >> 40) / static_cast<float>(1ULL << 24); }  // [0, 1)

Vector3 Mask(const Vector3& v, const Vector3& strength) {
    return {strength.x != 0 ? v.x : 0.f, strength.y != 0 ? v.y : 0.f, strength.z != 0 ? v.z : 0.f};
}

// Draws points in a cube and keeps those inside the unit ball, because normalising the corners too
// would favour the diagonals. Very short vectors are refused, as their division is imprecise or by
// zero. After 16 misses an axis that has strength is used. With no strength at all the result is
// the z axis, which the caller's scaling by strength turns into zero.
Vector3 RandomDirection(const Vector3& strength) {
    for (int tries = 0; tries < 16; ++tries) {
        const Vector3 d = Mask({NextUnit() * 2 - 1, NextUnit() * 2 - 1, NextUnit() * 2 - 1}, strength);
        const float m = d.magnitude();
        if (m > 0.05f && m <= 1) return d / m;
    }
    if (strength.x != 0) return {1, 0, 0};
    if (strength.y != 0) return {0, 1, 0};
    return {0, 0, 1};
}

// Moves along straight lines between offsets drawn once in the constructor. Loops of one shake
// thus repeat the same path, while two shakes made one after the other differ.
class ShakeCore final : public TweenCore {
public:
    ShakeCore(TransformVector a, Vector3 strength, int vibrato, float randomness, bool fadeOut) : access(a) {
        const int n = std::max(1, vibrato);
        // A randomness of 0 swings straight back and forth; at 180 the next direction may turn
        // anywhere, even back to the last one.
        const float stray = std::clamp(randomness, 0.f, 180.f) * math::Deg2Rad;
        points.reserve(static_cast<std::size_t>(n) + 2);
        points.push_back({});
        Vector3 dir = RandomDirection(strength);
        for (int k = 1; k <= n; ++k) {
            if (k > 1) {
                // Mostly the opposite of the last direction, turned by up to `randomness` degrees.
                const Vector3 side = RandomDirection(strength);
                // Removes the part of the random direction that lies along dir, leaving the
                // sideways direction to turn towards.
                const Vector3 perp = side - dir * (side.x * dir.x + side.y * dir.y + side.z * dir.z);
                const float angle = NextUnit() * stray;
                Vector3 next = -dir * std::cos(angle);
                if (perp.magnitude() > 1e-4f) next += perp.normalized() * std::sin(angle);
                next = Mask(next, strength);
                // Shaking on one axis leaves no sideways part, so normalising brings the shortened
                // vector back to full length. Near 90 degrees hardly anything remains to
                // normalise, and the plain opposite direction is taken.
                dir = next.magnitude() > 1e-4f ? next.normalized() : -dir;
            }
            // With four swings the fade factors are 0.8, 0.6, 0.4 and 0.2, and the closing zero
            // point ends the row.
            const float fade = fadeOut ? static_cast<float>(n + 1 - k) / static_cast<float>(n + 1) : 1.f;
            points.push_back(Vector3::Scale(dir, strength) * fade);
        }
        points.push_back({});
    }
    TransformVector access;
    std::vector<Vector3> points;  // offsets from the start, first and last zero
    Vector3 start{};

    void Capture() override { start = access.Get(); }
    void ApplyElapsed(float e, bool) override {
        elapsed = e;
        const float u = EaseValue(ease, CycleProgress(e));
        // The ends write the start itself, and an ease that overshoots is held there, since no
        // points exist outside 0 to 1.
        if (u <= 0 || u >= 1) {
            access.Set(start);
            return;
        }
        const float segments = static_cast<float>(points.size() - 1);
        const float x = u * segments;
        // For u just below 1 the product can round up to the number of segments; the limit keeps i
        // + 1 inside the list. With 6 points and u = 0.5, x is 2.5, which lies halfway between
        // points 2 and 3.
        const std::size_t i = std::min(static_cast<std::size_t>(x), points.size() - 2);
        const float f = x - static_cast<float>(i);
        access.Set(start + LerpValue(points[i], points[i + 1], f));
    }
};

// Moves in a line from start to end and adds equal hops on the y axis, each one `power` high above
// that line.
class JumpCore final : public TweenCore {
public:
    JumpCore(TransformVector a, Vector3 e, float p, int n) : access(a), end(e), power(p), jumps(std::max(1, n)) {}
    TransformVector access;
    Vector3 start{}, end;
    float power;
    int jumps;
    bool startFixed = false;

    void Capture() override {
        if (!startFixed) start = access.Get();
    }
    void ApplyElapsed(float e, bool) override {
        elapsed = e;
        const float u = EaseValue(ease, CycleProgress(e));
        // Lands exactly on the end and cuts off eases that overshoot it.
        if (u >= 1) {
            access.Set(end);
            return;
        }
        Vector3 v = LerpValue(start, end, u);
        // Without this check a negative u, from an ease that first pulls back, would give a
        // positive fraction and so an unwanted hop.
        if (u > 0) {
            const float phase = u * static_cast<float>(jumps);
            const float f = phase - std::floor(phase);
            // 4f(1 - f) is a parabola, 0 at both ends of a hop and 1 in its middle. With two
            // jumps, u = 0.25 gives f = 0.5 and the full power, while u = 0.5 gives f = 0 and
            // touches the line.
            v.y += power * 4 * f * (1 - f);
        }
        access.Set(v);
    }
    void SetFromValue(const TweenAnyValue& v) override {
        start = Convert<Vector3>(v, access.Get());
        startFixed = true;
        access.Set(start);
    }
};

// ---------------------------------------------------------------- registry

struct Registry {
    std::vector<std::shared_ptr<TweenCore>> live;
    std::vector<std::shared_ptr<TweenCore>> added;  // made while the tweens update; they join after it
    // Sends new tweens to `added`, turns a nested Update away and makes Reset leave the lists to
    // the running pass.
    bool updating = false;
};
// Built at first use, so it exists for whichever code asks first, static initialisers included.
Registry& R() {
    static Registry r;
    return r;
}

// A tween inside a sequence is played by that sequence, so the update pass and the calls by id or
// target leave it out.
bool IsRoot(const TweenCore& c) { return !c.inSequence; }

// Visits the active tweens outside sequences, first in `live`, then in `added`. The size is read
// again at each step, so tweens that f appends to the list being walked are visited as well.
template <class F>
void ForEachRoot(F&& f) {
    Registry& r = R();
    // By index with a held reference: callbacks may add tweens to these lists meanwhile.
    for (auto* list : {&r.live, &r.added})
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::shared_ptr<TweenCore> c = (*list)[i];
            if (IsRoot(*c) && c->IsActive()) f(c);
        }
}

// The common last step of the factories. Life and duration are set before the core enters the
// registry, which takes its own reference before the handle takes over this one.
template <class Core>
Tween Finish(std::shared_ptr<Core> core, const Object& target, float duration) {
    core->targetLife = target.life();
    core->duration = Sanitize(duration);
    RegisterTween(core);
    return Tween(std::move(core));
}

Tween VectorTween(Transform& t, Prop p, const Vector3& to, float duration) {
    return Finish(std::make_shared<ValueCore<Vector3, TransformVector>>(TransformVector{&t, p}, to), t, duration);
}
Tween FloatTween(Transform& t, Prop p, float to, float duration) {
    return Finish(std::make_shared<ValueCore<float, TransformFloat>>(TransformFloat{&t, p}, to), t, duration);
}

class TweenSystem final : public EngineSystem {
public:
    TweenSystem() : EngineSystem(100) {}
    // Both deltas are passed on, because each tween picks one by its own unscaled flag.
    void AfterUpdate() override { Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime()); }
    void Reset() override { Tweens::Reset(); }
};
TweenSystem gTweenSystem;

}  // namespace

// A tween made by a callback during the pass gets its first advance in the next update, not in the
// current one.
void RegisterTween(const std::shared_ptr<TweenCore>& core) {
    Registry& r = R();
    (r.updating ? r.added : r.live).push_back(core);
}

template <TweenValue T>
Tween MakeValueTween(const Object& target, std::function<T()> getter, std::function<void(const T&)> setter, T to,
                     float duration) {
    auto core =
        std::make_shared<ValueCore<T, FunctionAccess<T>>>(FunctionAccess<T>{std::move(getter), std::move(setter)}, to);
    return Finish(std::move(core), target, duration);
}
// The template's body is in this source file, so other files can link only to the types
// instantiated here. A further value type needs its own line, a LerpValue overload and a look at
// ConvertOne.
template Tween MakeValueTween<float>(const Object&, std::function<float()>, std::function<void(const float&)>, float,
                                     float);
template Tween MakeValueTween<Vector2>(const Object&, std::function<Vector2()>, std::function<void(const Vector2&)>,
                                       Vector2, float);
template Tween MakeValueTween<Vector3>(const Object&, std::function<Vector3()>, std::function<void(const Vector3&)>,
                                       Vector3, float);
template Tween MakeValueTween<Color>(const Object&, std::function<Color()>, std::function<void(const Color&)>, Color,
                                     float);

// The core is a float core, so a float start value is an alpha. A Color start converts to the
// current alpha, as ConvertOne has no case for it.
Tween MakeAlphaTween(const Object& target, std::function<Color()> getter, std::function<void(const Color&)> setter,
                     float alpha, float duration) {
    auto core =
        std::make_shared<ValueCore<float, AlphaAccess>>(AlphaAccess{std::move(getter), std::move(setter)}, alpha);
    return Finish(std::move(core), target, duration);
}

}  // namespace detail

using detail::Prop;

// The transform is both the property's owner and the target whose life bounds the tween; the other
// transform factories work the same way.
Tween Tweens::Move(Transform& t, const Vector3& to, float d) { return detail::VectorTween(t, Prop::Position, to, d); }
Tween Tweens::LocalMove(Transform& t, const Vector3& to, float d) {
    return detail::VectorTween(t, Prop::LocalPosition, to, d);
}
Tween Tweens::MoveX(Transform& t, float to, float d) { return detail::FloatTween(t, Prop::PositionX, to, d); }
Tween Tweens::MoveY(Transform& t, float to, float d) { return detail::FloatTween(t, Prop::PositionY, to, d); }
Tween Tweens::LocalMoveX(Transform& t, float to, float d) { return detail::FloatTween(t, Prop::LocalX, to, d); }
Tween Tweens::LocalMoveY(Transform& t, float to, float d) { return detail::FloatTween(t, Prop::LocalY, to, d); }
Tween Tweens::Scale(Transform& t, const Vector3& to, float d) {
    return detail::VectorTween(t, Prop::LocalScale, to, d);
}
Tween Tweens::Scale(Transform& t, float to, float d) { return Scale(t, Vector3{to, to, to}, d); }
Tween Tweens::RotateZ(Transform& t, float to, float d) { return detail::FloatTween(t, Prop::RotationZ, to, d); }
Tween Tweens::LocalRotateZ(Transform& t, float to, float d) {
    return detail::FloatTween(t, Prop::LocalRotationZ, to, d);
}

// The punch is an offset, not an end value: 0.2 on a scale of 1 peaks at 1.2 and comes back to 1.
Tween Tweens::PunchScale(Transform& t, const Vector3& punch, float d, int vibrato, float elasticity) {
    return detail::Finish(
        std::make_shared<detail::PunchCore>(detail::TransformVector{&t, Prop::LocalScale}, punch, vibrato, elasticity),
        t, d);
}
Tween Tweens::PunchPosition(Transform& t, const Vector3& punch, float d, int vibrato, float elasticity) {
    return detail::Finish(std::make_shared<detail::PunchCore>(detail::TransformVector{&t, Prop::LocalPosition}, punch,
                                                              vibrato, elasticity),
                          t, d);
}
Tween Tweens::ShakePosition(Transform& t, float d, const Vector3& strength, int vibrato, float randomness,
                            bool fadeOut) {
    return detail::Finish(std::make_shared<detail::ShakeCore>(detail::TransformVector{&t, Prop::LocalPosition},
                                                              strength, vibrato, randomness, fadeOut),
                          t, d);
}
Tween Tweens::ShakePosition(Transform& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
    // A uniform strength shakes in the plane of the board.
    return ShakePosition(t, d, Vector3{strength, strength, 0}, vibrato, randomness, fadeOut);
}
// Axes with a strength of 0 keep their scale, and the others get separate offsets, so the shape is
// distorted and not just resized.
Tween Tweens::ShakeScale(Transform& t, float d, const Vector3& strength, int vibrato, float randomness, bool fadeOut) {
    return detail::Finish(std::make_shared<detail::ShakeCore>(detail::TransformVector{&t, Prop::LocalScale}, strength,
                                                              vibrato, randomness, fadeOut),
                          t, d);
}
// Unlike the uniform position shake, this one includes the z axis.
Tween Tweens::ShakeScale(Transform& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeScale(t, d, Vector3{strength, strength, strength}, vibrato, randomness, fadeOut);
}
Tween Tweens::Jump(Transform& t, const Vector3& end, float power, int numJumps, float d) {
    return detail::Finish(
        std::make_shared<detail::JumpCore>(detail::TransformVector{&t, Prop::Position}, end, power, numJumps), t, d);
}
// The hop is added to the local y, so it follows the parent's orientation, while Jump works on
// position().
Tween Tweens::LocalJump(Transform& t, const Vector3& end, float power, int numJumps, float d) {
    return detail::Finish(
        std::make_shared<detail::JumpCore>(detail::TransformVector{&t, Prop::LocalPosition}, end, power, numJumps), t,
        d);
}

// ---------------------------------------------------------------- control

namespace {
// Compares the shared life records of the objects. A core that has no target matches nothing.
bool SameTarget(const detail::TweenCore& c, const Object& target) {
    return c.targetLife && c.targetLife.get() == target.life().get();
}
// Kill runs after the guarded completion whatever that returns, so a failing callback does not
// leave the tween running.
void KillCore(const std::shared_ptr<detail::TweenCore>& c, bool complete) {
    if (complete) Guarded("tween Complete", [&] { c->CompleteNow(true); });
    c->Kill();
}
}  // namespace

int Tweens::Kill(std::string_view id, bool complete) {
    int n = 0;
    detail::ForEachRoot([&](const std::shared_ptr<detail::TweenCore>& c) {
        if (c->id != id) return;
        ++n;
        KillCore(c, complete);
    });
    return n;
}
// For a sequence its own target decides. A member that moves `target` inside a sequence bound to
// another object is neither killed nor counted.
int Tweens::Kill(const Object& target, bool complete) {
    int n = 0;
    detail::ForEachRoot([&](const std::shared_ptr<detail::TweenCore>& c) {
        if (!SameTarget(*c, target)) return;
        ++n;
        KillCore(c, complete);
    });
    return n;
}
// The count is of tweens found, and it includes those whose completion failed inside Guarded.
int Tweens::Complete(std::string_view id, bool withCallbacks) {
    int n = 0;
    detail::ForEachRoot([&](const std::shared_ptr<detail::TweenCore>& c) {
        if (c->id != id) return;
        ++n;
        Guarded("tween Complete", [&] { c->CompleteNow(withCallbacks); });
    });
    return n;
}
int Tweens::Complete(const Object& target, bool withCallbacks) {
    int n = 0;
    detail::ForEachRoot([&](const std::shared_ptr<detail::TweenCore>& c) {
        if (!SameTarget(*c, target)) return;
        ++n;
        Guarded("tween Complete", [&] { c->CompleteNow(withCallbacks); });
    });
    return n;
}
int Tweens::KillAll(bool complete) {
    int n = 0;
    detail::ForEachRoot([&](const std::shared_ptr<detail::TweenCore>& c) {
        ++n;
        KillCore(c, complete);
    });
    return n;
}
// The walk has no early exit, so a match is remembered while the remaining tweens are still
// visited.
bool Tweens::IsTweening(const Object& target) {
    bool any = false;
    detail::ForEachRoot([&](const std::shared_ptr<detail::TweenCore>& c) { any = any || SameTarget(*c, target); });
    return any;
}
// A sequence counts as one, however many tweens it holds.
std::size_t Tweens::ActiveCount() {
    std::size_t n = 0;
    detail::ForEachRoot([&](const std::shared_ptr<detail::TweenCore>&) { ++n; });
    return n;
}

void Tweens::Update(float scaledDelta, float unscaledDelta) {
    detail::Registry& r = detail::R();
    // A callback may call Update again. A nested pass would advance tweens twice in a frame and
    // erase from `live` under the outer loop.
    if (r.updating) return;
    r.updating = true;
    // `live` does not change during the pass: tweens made meanwhile wait in `added`.
    const std::size_t count = r.live.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The reference stays valid through the callbacks, because ended cores are erased after
        // the loop and Reset does not empty the lists during a pass.
        detail::TweenCore& c = *r.live[i];
        // The comparison relies on the order of the enum: the phases from Completed on are the
        // ended ones.
        if (c.inSequence || c.phase >= detail::TweenPhase::Completed) continue;
        // This has to come before Advance, since the transform accessors hold bare pointers that
        // are dangling once the target is gone.
        if (!c.TargetAlive()) {
            c.phase = detail::TweenPhase::Killed;
            continue;
        }
        const float dt = c.unscaled ? unscaledDelta : scaledDelta;
        // A tween whose update fails is ended, so it does not fail again each frame, and the rest
        // of the pass goes on. `busy` is cleared first, as an Advance cut short may have left it
        // set.
        if (!Guarded("tween update", [&] { c.Advance(dt); })) {
            c.busy = false;
            c.Kill();
        }
    }
    r.updating = false;
    // The target is checked again because a callback later in the pass may have destroyed it after
    // the tween had its turn.
    std::erase_if(r.live, [](const std::shared_ptr<detail::TweenCore>& c) {
        return c->inSequence || c->phase >= detail::TweenPhase::Completed || !c->TargetAlive();
    });
    if (!r.added.empty()) {
        r.live.insert(r.live.end(), r.added.begin(), r.added.end());
        r.added.clear();
    }
}

void Tweens::Reset() {
    detail::Registry& r = detail::R();
    // Kills the members of sequences too, so handles still held elsewhere see their tweens as
    // ended.
    for (auto* list : {&r.live, &r.added})
        for (const auto& c : *list) c->Kill();
    if (r.updating) return;  // the pass under way drops them when it ends
    // Move out first: destroying captured state may make or kill tweens.
    auto live = std::move(r.live);
    auto added = std::move(r.added);
    r.live.clear();
    r.added.clear();
    // With the seed back, the same shakes made in the same order after a reset draw the same
    // offsets.
    detail::gShakeState = 0x5eedf00dULL;
}

}  // namespace engine
