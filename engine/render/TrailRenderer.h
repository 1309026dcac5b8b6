#pragma once
#include <deque>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/WorldDrawable.h"

namespace engine {

// A fading ribbon behind a moving object. Points are sampled from the transform in the render phase and live
// for `time` seconds; the ribbon narrows from startWidth to endWidth and fades from color to endColor.
class TrailRenderer : public Component, public WorldDrawable {
public:
    float time = 0.25f;
    float startWidth = 0.12f;
    float endWidth = 0;
    Color color{1, 1, 1, 0.8f};
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.03f;
    bool emitting = true;
    int sortingOrder = 40;

    TrailRenderer() { WantRenderTick(); }

    // Forgets every point (a pooled projectile reused elsewhere draws no streak across the board).
    void Clear();
    int positionCount() const { return static_cast<int>(points_.size()); }

    void OnEnable() override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "TrailRenderer"; }

    int drawSortingOrder() const override { return sortingOrder; }
    void DrawWorld(const Camera& camera) override;
    // Samples the transform now (every render phase calls this, drawn or not).
    void Sample();
    void RenderTick() override { Sample(); }

private:
    struct Point {
        Vector2 position;
        double time;
    };
    std::deque<Point> points_;
};

}  // namespace engine
