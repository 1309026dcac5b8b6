/*
 * Turns a sprite component's transform, size and tint into a single draw call in screen pixels.
 * DrawWorld converts world units through the camera, culls what is off screen, then picks the
 * nine-slice or the plain path. bounds works out the same quad in world units, and both take their
 * base size from drawnSize.
 */
#include "engine/render/SpriteRenderer.h"

#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(SpriteRenderer);

// One non-zero axis is enough to override the sprite's own size, so {2, 0} is returned as it is
// and DrawWorld then draws nothing.
Vector2 SpriteRenderer::drawnSize() const {
    if (size.x != 0 || size.y != 0) return size;
    return sprite ? sprite->size() : Vector2{};
}

Rect SpriteRenderer::bounds() const {
    const Vector3 p = transform().position();
    const Vector3 sc = transform().lossyScale();
    const Vector2 s = drawnSize();
    const Vector2 pivot = sprite ? sprite->pivot : Vector2{0.5f, 0.5f};
    const float w = s.x * std::fabs(sc.x), h = s.y * std::fabs(sc.y);
    // The four corners around the pivot, rotated.
    const Vector2 lo{-pivot.x * w, -pivot.y * h}, hi{(1 - pivot.x) * w, (1 - pivot.y) * h};
    const float rot = transform().rotationZ();
    const Vector2 c[4] = {math::Rotate(lo, rot), math::Rotate({hi.x, lo.y}, rot), math::Rotate(hi, rot),
                          math::Rotate({lo.x, hi.y}, rot)};
    // Seeded from a corner and not from zero, because a pivot outside the sprite leaves the origin
    // outside the quad.
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const Vector2& v : c) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    return {p.x + minX, p.y + minY, maxX - minX, maxY - minY};
}

void SpriteRenderer::DrawWorld(const Camera& camera) {
    if (!sprite || color.a <= 0) return;
    const Vector3 sc = transform().lossyScale();
    const Vector2 s = drawnSize();
    const float upp = camera.unitsPerPixel();
    if (upp <= 0) return;
    // World units to pixels: 2 units at 0.01 units per pixel is 200. The scale's sign is kept, so
    // a mirrored object gets a negative size and fails the nine-slice test below.
    const float w = s.x * sc.x / upp, h = s.y * sc.y / upp;
    if (w == 0 || h == 0) return;
    const Vector3 at = camera.WorldToScreenPoint(transform().position());
    // Cheap cull: the quad's circumscribed circle is off screen.
    const Vector2Int screen = Renderer::targetSize();
    const float reach = std::fabs(w) + std::fabs(h);
    if (at.x + reach < 0 || at.y + reach < 0 || at.x - reach > screen.x || at.y - reach > screen.y) return;
    const Vector2 pivot = sprite->pivot;
    const bool customSize = size.x != 0 || size.y != 0;
    const float rot = transform().rotationZ();
    // Puts the pivot on the object's position: at.x = 400, w = 100 and pivot.x = 0.25 give a left
    // edge of 375.
    const Rect rect{at.x - pivot.x * w, at.y - pivot.y * h, w, h};
    if (customSize && sprite->sliced() && rot == 0 && w > 0 && h > 0) {
        // Screen pixels per sprite pixel: 100 pixels per unit at 0.02 units per pixel gives 0.5.
        // The transform's scale is left out, so scaling a panel stretches its middle and not its
        // corners.
        Renderer::DrawSpriteSliced(*sprite, rect, color, 1.f / (sprite->pixelsPerUnit * upp));
        return;
    }
    Renderer::DrawSprite(*sprite, rect, color, rot, pivot, flipX, flipY);
}

void SpriteRenderer::Reflect(Reflector& r) {
    r.Field("sprite", sprite);
    r.Field("color", color);
    r.Field("sortingOrder", sortingOrder);
    r.Field("flipX", flipX);
    r.Field("flipY", flipY);
    r.Field("size", size);
}

}  // namespace engine
