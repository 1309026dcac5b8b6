#pragma once
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Collider2D;
class Transform;

struct RaycastHit2D {
    Ref<Collider2D> collider;
    Vector2 point{};
    Vector2 normal{};
    float distance = 0;
    float fraction = 0;  // distance / the ray's length (0 for a zero-length ray)
    explicit operator bool() const { return static_cast<bool>(collider); }
    Transform* transform() const;  // the hit collider's transform, or null
};

// Queries against every collider enabled in an active object, triggers included. They test the shapes as their
// transforms stand now; the broadphase finds a static collider where the last physics step (or its enabling)
// saw it, so one moved since then is found at its new place from the next step on, or at once after
// SyncTransforms(). Results with several colliders come in collider id order.
class Physics2D {
public:
    static constexpr int kAllLayers = Layers::kAllLayers;
    static constexpr int kIgnoreRaycastLayer = 2;
    // What queries probe when no mask is given: every layer but "Ignore Raycast".
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

    // The collider on the mask's layers that contains the point (edges included); the lowest id when several do.
    static Ref<Collider2D> OverlapPoint(const Vector2& point, int layerMask = kDefaultRaycastLayers);
    // Every collider on the mask's layers that shares area with, or touches, the circle.
    static std::vector<Ref<Collider2D>> OverlapCircleAll(const Vector2& point, float radius,
                                                         int layerMask = kDefaultRaycastLayers);
    static Ref<Collider2D> OverlapCircle(const Vector2& point, float radius, int layerMask = kDefaultRaycastLayers);
    // The point of `collider` nearest to `point` (the point itself when inside).
    static Vector2 ClosestPoint(const Collider2D& collider, const Vector2& point);
    // The first collider a ray meets within `distance`; one containing the origin is met at distance 0. A zero
    // direction probes the origin alone, like OverlapPoint.
    static RaycastHit2D Raycast(const Vector2& origin, const Vector2& direction, float distance = 1e30f,
                                int layerMask = kDefaultRaycastLayers);
    // Brings every collider's broadphase place up to date with its transform now.
    static void SyncTransforms();

    // Counters of the last physics step, for benchmarks and tests.
    struct StepStats {
        int staticColliders = 0;
        int movingColliders = 0;
        int candidatePairs = 0;  // pairs the broadphase handed to the shape test
        int contacts = 0;
        bool staticGridRebuilt = false;
    };
    static StepStats LastStepStats();
};

}  // namespace engine
