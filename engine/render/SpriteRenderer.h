#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/WorldDrawable.h"

namespace engine {

class Sprite;

// Draws a sprite at its object's transform (position, z rotation around the sprite's pivot, scale), tinted by
// `color`. Lower sortingOrder draws first; equal orders draw in creation order.
class SpriteRenderer : public Component, public WorldDrawable {
public:
    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    // Drawn size in world units before the transform's scale; zero takes the sprite's own size.
    Vector2 size{0, 0};

    // The drawn size in world units at scale 1 (size, or the sprite's own, or zero without a sprite).
    Vector2 drawnSize() const;
    // Axis-aligned world bounds of the drawn quad (rotation and scale included).
    Rect bounds() const;

    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "SpriteRenderer"; }

    int drawSortingOrder() const override { return sortingOrder; }
    void DrawWorld(const class Camera& camera) override;
};

}  // namespace engine
