#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Component;

// Change stamps: how a reader tells in O(1) that state it depends on did not change since it last looked.
//
// Every component has an own stamp (Component::changeStamp()). Writing any of its stamped state (the fields
// declared with the Stamped* types below, and whatever else the component's setters say they stamp; of the
// settings types Stamped<T> and StampedVector2Field only the writes that change the value) gives it a new stamp
// from one process-wide clock, so stamps only grow and no two writes ever share one: a reader keeps
// the stamp it saw and compares. A transform's poseStamp() folds in its parents' stamps (the largest of them),
// so that one number covers its world pose, re-parenting included.
//
// The journal: a reader that must not poll (the physics world, with thousands of static colliders) calls
// Watch() on the components it depends on; from then on the first write of such a component since the last
// TakeChanged() also lists it there. The journal has a single reader, the physics world.
//
// Groups: a reader that depends on a whole set of components (the UI, on every element of a canvas) puts them in
// a StampGroup; the group's stamp is then the newest stamp any of them got since they joined, one number.
class ChangeStamps {
public:
    // A new stamp, larger than every one handed out before.
    static std::uint64_t Next() { return ++clock_; }
    // The latest stamp handed out.
    static std::uint64_t Now() { return clock_; }

    // Lists the component in the journal at its next write (and every first write after each TakeChanged).
    static void Watch(Component& c);
    // Moves the watched components written since the last call into `out` (each once, in the order of their first
    // write). `out` is cleared first.
    static void TakeChanged(std::vector<Component*>& out);
    // Forgets the journal (a fresh world).
    static void Reset();

private:
    friend class Component;
    friend class StampGroup;
    static void Journal(Component& c);
    static void Forget(Component& c);  // a listed component that goes away
    static inline std::uint64_t clock_ = 0;
    // The groups' stamps, by slot (slots of groups that went away are handed out again).
    static inline std::vector<std::uint64_t> groups_;
};

// One stamp for a set of components: after any write of a member's stamped state, and after a member is enabled or
// disabled, stamp() is that write's stamp (so it only grows, and a reader compares it as it would one component's).
// A component is in one group at most: joining another leaves the first. One that left, or whose group went away,
// may still move the stamp of the group that has its slot now: a reader then sees a change where there was none,
// never the other way round.
class StampGroup {
public:
    StampGroup();
    ~StampGroup();
    StampGroup(const StampGroup&) = delete;
    StampGroup& operator=(const StampGroup&) = delete;

    void Join(Component& c);
    std::uint64_t stamp() const { return ChangeStamps::groups_[slot_]; }

private:
    std::uint32_t slot_;
};

namespace detail {
// Gives the component a new stamp (none for a null one); defined in Component.h, which every user of the stamped
// types, being a component's member, includes.
inline void Stamp(Component* owner);

// Where a stamped field's owner lies: the field's distance from the start of its component, in bytes, kept in four
// bytes where a pointer would take eight (none for a copy, which is a plain value of no component).
class OwnerPlace {
public:
    OwnerPlace() = default;
    OwnerPlace(const void* field, Component* owner)
        : back_(owner
                    ? static_cast<std::uint32_t>(static_cast<const char*>(field) - reinterpret_cast<const char*>(owner))
                    : 0) {}
    // Stamps the owner of the field at `field` (nothing for a copy).
    void Stamp(void* field) const {
        if (back_ != 0) detail::Stamp(reinterpret_cast<Component*>(static_cast<char*>(field) - back_));
    }

private:
    std::uint32_t back_ = 0;
};
}  // namespace detail

// A float of a component's stamped state: reads as a float, and every write stamps the owner.
class StampedFloat {
public:
    explicit StampedFloat(Component* owner, float v = 0) : v_(v), owner_(this, owner) {}
    // A copy is a plain value: it belongs to no component.
    StampedFloat(const StampedFloat& o) : v_(o.v_) {}
    StampedFloat& operator=(const StampedFloat& o) { return *this = o.v_; }
    StampedFloat& operator=(float v) {
        v_ = v;
        owner_.Stamp(this);
        return *this;
    }
    StampedFloat& operator+=(float v) { return *this = v_ + v; }
    StampedFloat& operator-=(float v) { return *this = v_ - v; }
    StampedFloat& operator*=(float v) { return *this = v_ * v; }
    StampedFloat& operator/=(float v) { return *this = v_ / v; }
    operator float() const { return v_; }  // NOLINT: reads as the value
    float value() const { return v_; }

private:
    friend class StampedVector2;  // (writes both coordinates, then stamps once)
    float v_;
    detail::OwnerPlace owner_;
};

// A bool of a component's stamped state.
class StampedBool {
public:
    explicit StampedBool(Component* owner, bool v = false) : v_(v), owner_(this, owner) {}
    StampedBool(const StampedBool& o) : v_(o.v_) {}
    StampedBool& operator=(const StampedBool& o) { return *this = o.v_; }
    StampedBool& operator=(bool v) {
        v_ = v;
        owner_.Stamp(this);
        return *this;
    }
    operator bool() const { return v_; }  // NOLINT: reads as the value
    bool value() const { return v_; }

private:
    bool v_;
    detail::OwnerPlace owner_;
};

// A setting of a component's stamped state, of any type (a number, an enum, a struct, a Ref): reads as a T and
// stamps the owner when a write changes it. A write of the value it holds already (bit for bit, or by == for a
// type that is not plain data) is no change: settings that scripts write every frame with the same value (a
// canvas's match) do not look changed. A copy is a plain value that belongs to no component.
template <class T>
class Stamped {
public:
    explicit Stamped(Component* owner, T v = T{}) : v_(std::move(v)), owner_(this, owner) {}
    Stamped(const Stamped& o) : v_(o.v_) {}
    Stamped& operator=(const Stamped& o) { return *this = o.v_; }
    Stamped& operator=(const T& v) {
        if (Same(v)) return *this;
        v_ = v;
        owner_.Stamp(this);
        return *this;
    }
    operator const T&() const { return v_; }  // NOLINT: reads as the value
    const T& value() const { return v_; }
    // A struct's members (`padding->left`); a pointer-like's target (`worldCamera->unitsPerPixel()`).
    decltype(auto) operator->() const {
        if constexpr (requires(const T& t) { t.operator->(); })
            return (v_);
        else
            return &v_;
    }
    explicit operator bool() const requires(std::is_constructible_v<bool, const T&> && !std::is_same_v<T, bool>) {
        return static_cast<bool>(v_);
    }
    // The value itself, for a Reflect that stamps the owner on its own when reading: a reference read from
    // content is set later, once all of the content's objects exist.
    T& reflected() { return v_; }

private:
    bool Same(const T& v) const {
        if constexpr (std::is_trivially_copyable_v<T>)
            return std::memcmp(&v, &v_, sizeof(T)) == 0;
        else
            return v == v_;
    }
    T v_;
    detail::OwnerPlace owner_;
};

// A Vector2 of a component's stamped state that stays plain data of a Vector2's size (read bit for bit, copied as
// memory): the owner is not kept but found from the field's place. The fields sit in a struct `Fields` of
// such vectors alone, the Index-th of them this one, and `StampedOwnerOf(Fields*)` (found by argument-dependent
// look-up) gives their component. Its coordinates are read-only (`rt.pivot.x` reads, `rt.pivot = {..}` writes);
// a write that changes the value, bit for bit, stamps the owner. It cannot be copied as its own type
// (`auto v = rt.sizeDelta` does not build, `Vector2 v = rt.sizeDelta` does): a copy would stamp wherever it lay.
template <class Fields, int Index>
class StampedVector2Field {
public:
    // One read-only coordinate.
    class Coord {
    public:
        constexpr explicit Coord(float v) : v_(v) {}
        operator float() const { return v_; }  // NOLINT: reads as the value

    private:
        friend StampedVector2Field;
        float v_;
    };

    constexpr explicit StampedVector2Field(const Vector2& v) : x(v.x), y(v.y) {}
    StampedVector2Field(const StampedVector2Field&) = delete;
    StampedVector2Field& operator=(const StampedVector2Field&) = delete;
    StampedVector2Field& operator=(const Vector2& v) {
        if (std::memcmp(&v, this, sizeof(Vector2)) == 0) return *this;
        x.v_ = v.x;
        y.v_ = v.y;
        detail::Stamp(StampedOwnerOf(fields()));
        return *this;
    }
    Vector2 value() const { return {x, y}; }
    operator Vector2() const { return value(); }  // NOLINT: reads as the value
    Vector2 operator+(const Vector2& o) const { return value() + o; }
    Vector2 operator-(const Vector2& o) const { return value() - o; }
    Vector2 operator-() const { return -value(); }
    Vector2 operator*(float s) const { return value() * s; }
    Vector2 operator/(float s) const { return value() / s; }
    friend bool operator==(const StampedVector2Field& a, const Vector2& b) { return a.value() == b; }

    Coord x, y;

private:
    // Never called: makes the type trivially copyable (the one eligible constructor of a copy, and a trivial one).
    StampedVector2Field(StampedVector2Field&&) = default;
    Fields* fields() {
        return reinterpret_cast<Fields*>(reinterpret_cast<char*>(this) - Index * sizeof(StampedVector2Field));
    }
};

// A Vector2 of a component's stamped state. It reads as a Vector2; it and its coordinates (`p.x = 1`, `p.y += 2`:
// stamped floats of the same owner) stamp the owner at every write. A copy is a plain value that belongs to no
// component.
class StampedVector2 {
public:
    explicit StampedVector2(Component* owner, const Vector2& v = {}) : x(owner, v.x), y(owner, v.y) {}
    StampedVector2(const StampedVector2& o) = default;  // (each coordinate's copy is a plain value)
    StampedVector2& operator=(const StampedVector2& o) { return *this = o.value(); }
    StampedVector2& operator=(const Vector2& v) {
        x.v_ = v.x;
        y.v_ = v.y;
        x.owner_.Stamp(&x);
        return *this;
    }
    StampedVector2& operator+=(const Vector2& v) { return *this = value() + v; }
    StampedVector2& operator-=(const Vector2& v) { return *this = value() - v; }
    Vector2 value() const { return {x.v_, y.v_}; }
    operator Vector2() const { return value(); }  // NOLINT: reads as the value
    Vector2 operator+(const Vector2& o) const { return value() + o; }
    Vector2 operator-(const Vector2& o) const { return value() - o; }
    Vector2 operator-() const { return -value(); }
    Vector2 operator*(float s) const { return value() * s; }
    Vector2 operator/(float s) const { return value() / s; }
    friend bool operator==(const StampedVector2& a, const Vector2& b) { return a.value() == b; }
    friend bool operator==(const StampedVector2& a, const StampedVector2& b) { return a.value() == b.value(); }

    StampedFloat x, y;
};

// A float of a component's stamped state that carries no owner pointer: the owner is found from the field's place
// in a struct `Fields`, whose component `StampedOwnerOf(Fields*)` (found by argument-dependent look-up) gives. It
// reads as a float, and every write stamps the owner. One byte beside the value keeps that place (its offset in
// `Fields`, plus one); a copy (`auto r = t.localRotationZ`) keeps none, a plain value of no component. Packed, so
// that such fields lie byte to byte (a pose of seven takes 35 bytes).
template <class Fields>
class [[gnu::packed]] StampedFloatField {
public:
    StampedFloatField(float v, std::size_t offsetInFields)
        : v_(v), place_(static_cast<std::uint8_t>(offsetInFields + 1)) {}
    StampedFloatField(const StampedFloatField& o) : v_(o.v_), place_(0) {}
    StampedFloatField& operator=(const StampedFloatField& o) { return *this = o.value(); }
    StampedFloatField& operator=(float v) {
        v_ = v;
        StampOwner();
        return *this;
    }
    StampedFloatField& operator+=(float v) { return *this = v_ + v; }
    StampedFloatField& operator-=(float v) { return *this = v_ - v; }
    StampedFloatField& operator*=(float v) { return *this = v_ * v; }
    StampedFloatField& operator/=(float v) { return *this = v_ / v; }
    operator float() const { return v_; }  // NOLINT: reads as the value
    float value() const { return v_; }

private:
    template <class>
    friend class StampedVector3Field;
    void StampOwner() {
        if (place_ != 0)
            detail::Stamp(StampedOwnerOf(reinterpret_cast<Fields*>(reinterpret_cast<char*>(this) - (place_ - 1))));
    }
    float v_;
    std::uint8_t place_;
};

// A Vector3 of a component's stamped state made of three such floats (15 bytes, no owner pointer: see
// StampedFloatField). It reads as a Vector3; it and its coordinates (`p.x = 1`, `p.y += 2`) stamp the owner at
// every write. A copy (`auto p = t.localPosition`) is a plain value that belongs to no component.
template <class Fields>
class StampedVector3Field {
public:
    StampedVector3Field(const Vector3& v, std::size_t offsetInFields)
        : x(v.x, offsetInFields), y(v.y, offsetInFields + kCoord), z(v.z, offsetInFields + 2 * kCoord) {}
    StampedVector3Field(const StampedVector3Field& o) = default;  // (each coordinate's copy is a plain value)
    StampedVector3Field& operator=(const StampedVector3Field& o) { return *this = o.value(); }
    StampedVector3Field& operator=(const Vector3& v) {
        x.v_ = v.x;
        y.v_ = v.y;
        z.v_ = v.z;
        x.StampOwner();
        return *this;
    }
    StampedVector3Field& operator+=(const Vector3& v) { return *this = value() + v; }
    StampedVector3Field& operator-=(const Vector3& v) { return *this = value() - v; }
    Vector3 value() const { return {x.v_, y.v_, z.v_}; }
    operator Vector3() const { return value(); }       // NOLINT: reads as the value
    operator Vector2() const { return {x.v_, y.v_}; }  // NOLINT: as a Vector3 does
    Vector3 operator+(const Vector3& o) const { return value() + o; }
    Vector3 operator-(const Vector3& o) const { return value() - o; }
    Vector3 operator-() const { return -value(); }
    Vector3 operator*(float s) const { return value() * s; }
    Vector3 operator/(float s) const { return value() / s; }
    friend bool operator==(const StampedVector3Field& a, const Vector3& b) { return a.value() == b; }
    friend bool operator==(const StampedVector3Field& a, const StampedVector3Field& b) {
        return a.value() == b.value();
    }

    StampedFloatField<Fields> x, y, z;

private:
    static constexpr std::size_t kCoord = sizeof(StampedFloatField<Fields>);
};

}  // namespace engine
