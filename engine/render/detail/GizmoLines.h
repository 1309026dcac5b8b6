#pragma once
// The render phase's side of Gizmos: open collection, then draw what was collected.
namespace engine {
class Camera;
class GizmoLines {
public:
    static void Begin();
    static void End(const Camera& camera);
};
}  // namespace engine
