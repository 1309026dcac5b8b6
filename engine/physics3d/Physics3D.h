#pragma once
#include <cstddef>

#include "engine/core/Math.h"

namespace engine {

class Collider3D;

// The 3D contact pass: runs at every physics step after the 2D one.
class Physics3D {
public:
    static void Register(Collider3D& c);
    static void Unregister(Collider3D& c);
    static std::size_t ContactCount();
    // Whether the two shapes share volume or touch, and a point of their contact.
    static bool Overlap(const Collider3D& a, const Collider3D& b, Vector3* point = nullptr);
};

}  // namespace engine
