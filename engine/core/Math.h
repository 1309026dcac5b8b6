/*
 * Plain float and int value types for positions, directions, colours and boxes, plus scalar
 * helpers and a rotation in namespace math. Operators build new values and the compound forms
 * change the left operand in place, so nothing here shares state or depends on call order. The
 * vector types convert implicitly into each other, which lets 2D and 3D code mix. Interpolation
 * extrapolates outside 0 to 1 unless the caller clamps t first, for example with math::Clamp01.
 */
#pragma once
#include <algorithm>
#include <cmath>

namespace engine {

// There is no conversion to or from Vector2, so code that crosses between them must choose its own
// rounding.
struct Vector2Int {
    int x = 0, y = 0;
    constexpr Vector2Int() = default;
    constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const Vector2Int&, const Vector2Int&) = default;
    constexpr Vector2Int operator+(const Vector2Int& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2Int operator-(const Vector2Int& o) const { return {x - o.x, y - o.y}; }
};

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact, with no tolerance: results reached by different arithmetic can differ in the last bit
    // and compare unequal, and a NaN component makes a vector unequal even to itself.
    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Avoids the square root when only comparing lengths; the limit must be squared too, so
    // "within 5" becomes <= 25.
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const {
        const float m = magnitude();
        // (3, 4) has length 5 and gives (0.6, 0.8). Lengths up to 1e-5 give the zero vector
        // instead of a division by almost nothing, so the result is not always of length 1.
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }
    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
    // The normal must have length 1, or the result is scaled wrongly. With dir (1, -1) and normal
    // (0, 1), the dot product is -1 and d is -2, so the result is (1, 1).
    static Vector2 Reflect(const Vector2& dir, const Vector2& normal) {
        const float d = 2.f * Dot(dir, normal);
        return {dir.x - d * normal.x, dir.y - d * normal.y};
    }
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
};
inline constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // In mixed arithmetic the left operand decides the type: Vector3 + Vector2 keeps its z, while
    // Vector2 + Vector3 drops it.
    constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit as in the engine we mirror
    constexpr operator Vector2() const { return {x, y}; }          // NOLINT
    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    Vector3 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // z counts here: (0, 0, 0) to (3, 4, 12) is 13, but Vector2::Distance on the same two points
    // converts them and gives 5.
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
};
inline constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(const Color&, const Color&) = default;
    // Alpha is blended like the other channels, and t is not clamped. Halfway from white() to
    // clear() is (0.5, 0.5, 0.5, 0.5): darker as well as more transparent, because clear() is
    // black.
    static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    // All four edges are inside, so rects that share an edge both contain a point on it. x and y
    // are the low corner; a negative width or height contains nothing.
    constexpr bool Contains(const Vector2& p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
};

namespace math {
inline constexpr float Deg2Rad = 3.14159265358979323846f / 180.f;
// NaN fails both comparisons and comes back as NaN.
inline constexpr float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float MoveTowards(float cur, float target, float maxDelta) {
    // Returning target itself ends the approach on the exact value, without overshoot: from 2
    // towards 5 by 2 gives 4, then 5. A negative maxDelta never passes this test and moves away
    // from target.
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Rotates v by deg degrees counter-clockwise around z.
inline Vector2 Rotate(const Vector2& v, float deg) {
    // Most transforms are unturned: the cosine and sine of a zero angle (of either sign) are 1 and the angle.
    const float r = deg * Deg2Rad;
    const float c = r == 0 ? 1.f : std::cos(r), s = r == 0 ? r : std::sin(r);
    // Turning (1, 0) by 90 degrees has c near 0 and s = 1, which gives about (0, 1).
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace math

}  // namespace engine
