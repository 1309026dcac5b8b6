#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Component;

// Change stamps: how a reader tells in O(1) that state it depends on did not change since it last looked.
//
// Every component has an own stamp (Component::changeStamp()). Writing any of its stamped state (the fields
// declared with the Stamped* types below, and whatever else the component's setters say they stamp) gives it a
// new stamp from one process-wide clock, so stamps only grow and no two writes ever share one: a reader keeps
// the stamp it saw and compares. A transform's poseStamp() folds in its parents' stamps (the largest of them),
// so that one number covers its world pose, re-parenting included.
//
// The journal: a reader that must not poll (the physics world, with thousands of static colliders) calls
// Watch() on the components it depends on; from then on the first write of such a component since the last
// TakeChanged() also lists it there. The journal has a single reader, the physics world.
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
    static void Journal(Component& c);
    static void Forget(Component& c);  // a listed component that goes away
    static inline std::uint64_t clock_ = 0;
};

namespace detail {
// Gives the component a new stamp (none for a null one); defined in Component.h, which every user of the stamped
// types, being a component's member, includes.
inline void Stamp(Component* owner);
}  // namespace detail

// A float of a component's stamped state: reads as a float, and every write stamps the owner.
class StampedFloat {
public:
    explicit StampedFloat(Component* owner, float v = 0) : v_(v), owner_(owner) {}
    // A copy is a plain value: it belongs to no component.
    StampedFloat(const StampedFloat& o) : v_(o.v_), owner_(nullptr) {}
    StampedFloat& operator=(const StampedFloat& o) { return *this = o.v_; }
    StampedFloat& operator=(float v) {
        v_ = v;
        detail::Stamp(owner_);
        return *this;
    }
    StampedFloat& operator+=(float v) { return *this = v_ + v; }
    StampedFloat& operator-=(float v) { return *this = v_ - v; }
    StampedFloat& operator*=(float v) { return *this = v_ * v; }
    StampedFloat& operator/=(float v) { return *this = v_ / v; }
    operator float() const { return v_; }  // NOLINT: reads as the value
    float value() const { return v_; }

private:
    float v_;
    Component* owner_;
};

// A bool of a component's stamped state.
class StampedBool {
public:
    explicit StampedBool(Component* owner, bool v = false) : v_(v), owner_(owner) {}
    StampedBool(const StampedBool& o) : v_(o.v_), owner_(nullptr) {}
    StampedBool& operator=(const StampedBool& o) { return *this = o.v_; }
    StampedBool& operator=(bool v) {
        v_ = v;
        detail::Stamp(owner_);
        return *this;
    }
    operator bool() const { return v_; }  // NOLINT: reads as the value
    bool value() const { return v_; }

private:
    bool v_;
    Component* owner_;
};

// One coordinate of a stamped vector: reads as a float, stamps the vector's owner at every write. It finds its
// vector by its place in it (the coordinates come first, in order). A copy (`auto y = p.y`) is a plain value.
template <class Vec>
class StampedCoord {
public:
    StampedCoord(const StampedCoord& o) : v_(o.v_), index_(0), free_(true) {}
    StampedCoord& operator=(const StampedCoord& o) { return *this = o.v_; }
    StampedCoord& operator=(float v) {
        v_ = v;
        if (!free_) detail::Stamp(vector().owner_);
        return *this;
    }
    StampedCoord& operator+=(float v) { return *this = v_ + v; }
    StampedCoord& operator-=(float v) { return *this = v_ - v; }
    StampedCoord& operator*=(float v) { return *this = v_ * v; }
    StampedCoord& operator/=(float v) { return *this = v_ / v; }
    operator float() const { return v_; }  // NOLINT: reads as the value

private:
    friend Vec;
    explicit StampedCoord(std::uint8_t index) : index_(index) {}
    Vec& vector() { return *reinterpret_cast<Vec*>(reinterpret_cast<char*>(this) - index_ * sizeof(StampedCoord)); }
    float v_ = 0;
    std::uint8_t index_;  // its place in the vector
    bool free_ = false;   // a copy, in no vector
};

// A vector of a component's stamped state. It reads as a Vector2 / Vector3; it and its coordinates (`p.x = 1`,
// `p.y += 2`) stamp the owner at every write. A copy is a plain value that belongs to no component.
#define ENGINE_STAMPED_VECTOR_COMMON(Self, V)                                    \
    explicit Self(Component* owner, const V& v = {}) : owner_(owner) { Set(v); } \
    Self(const Self& o) : owner_(nullptr) { Set(o.value()); }                    \
    Self& operator=(const Self& o) { return *this = o.value(); }                 \
    Self& operator=(const V& v) {                                                \
        Set(v);                                                                  \
        detail::Stamp(owner_);                                                   \
        return *this;                                                            \
    }                                                                            \
    Self& operator+=(const V& v) { return *this = value() + v; }                 \
    Self& operator-=(const V& v) { return *this = value() - v; }                 \
    operator V() const { return value(); } /* NOLINT: reads as the value */      \
    V operator+(const V& o) const { return value() + o; }                        \
    V operator-(const V& o) const { return value() - o; }                        \
    V operator-() const { return -value(); }                                     \
    V operator*(float s) const { return value() * s; }                           \
    V operator/(float s) const { return value() / s; }                           \
    friend bool operator==(const Self& a, const V& b) { return a.value() == b; } \
    friend bool operator==(const Self& a, const Self& b) { return a.value() == b.value(); }

class StampedVector2 {
public:
    ENGINE_STAMPED_VECTOR_COMMON(StampedVector2, Vector2)
    Vector2 value() const { return {x, y}; }

    StampedCoord<StampedVector2> x{0};
    StampedCoord<StampedVector2> y{1};

private:
    friend class StampedCoord<StampedVector2>;
    void Set(const Vector2& v) {
        x.v_ = v.x;
        y.v_ = v.y;
    }
    Component* owner_;
};

class StampedVector3 {
public:
    ENGINE_STAMPED_VECTOR_COMMON(StampedVector3, Vector3)
    Vector3 value() const { return {x, y, z}; }
    operator Vector2() const { return {x, y}; }  // NOLINT: as a Vector3 does

    StampedCoord<StampedVector3> x{0};
    StampedCoord<StampedVector3> y{1};
    StampedCoord<StampedVector3> z{2};

private:
    friend class StampedCoord<StampedVector3>;
    void Set(const Vector3& v) {
        x.v_ = v.x;
        y.v_ = v.y;
        z.v_ = v.z;
    }
    Component* owner_;
};
#undef ENGINE_STAMPED_VECTOR_COMMON

}  // namespace engine
