#pragma once
#include "engine/core/Math.h"

namespace engine {

// Editor lines in world units, collected from OnDrawGizmos while Display::gizmos() is on and drawn over the
// world. Outside that pass the calls do nothing.
class Gizmos {
public:
    static inline Color color{1, 1, 1, 1};
    static void DrawLine(const Vector3& a, const Vector3& b);
    static void DrawLine(const Vector3& a, const Vector3& b, Color c);
    static void DrawWireCube(const Vector3& center, const Vector3& size);
    static void DrawCube(const Vector3& center, const Vector3& size);  // filled, translucent colours blend
    static void DrawWireSphere(const Vector3& center, float radius);
    static bool collecting();
};

}  // namespace engine
