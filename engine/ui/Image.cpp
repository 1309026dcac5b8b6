/*
 * Draws an image in three stages: it fixes the tint, shrinks the box for aspect and fill, then
 * picks a flat rectangle, a sliced sprite or a plain sprite. Aspect comes before fill, so a
 * partial fill is a share of the fitted box and not of the element's whole rectangle.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/UiPainter.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Image);

namespace {
// A point along the rotated box: offsets in the box's own axes from its centre.
Vector2 Along(const UiDrawContext& ctx, float dx, float dy) {
    return ctx.center + math::Rotate({dx, dy}, ctx.rotation);
}
Rect Box(Vector2 center, Vector2 size) { return {center.x - size.x * 0.5f, center.y - size.y * 0.5f, size.x, size.y}; }
}  // namespace

void Image::Draw(UiPainter& painter, const UiDrawContext& ctx) {
    Color c = color;
    c.a *= ctx.alpha;
    if (c.a <= 0.001f) return;

    Vector2 size = ctx.size;
    Vector2 center = ctx.center;
    Rect uv{0, 0, 1, 1};
    // The box only shrinks, about its centre: a square sprite in a 200 x 100 element is drawn at
    // 100 x 100.
    if (sprite && preserveAspect) {
        const Vector2 px = painter.SpriteSize(*sprite);
        if (px.x > 0 && px.y > 0) {
            const float aspect = px.x / px.y;
            if (size.x / size.y > aspect)
                size.x = size.y * aspect;
            else
                size.y = size.x / aspect;
        }
    }
    if (type == ImageType::Filled) {
        const float f = math::Clamp01(fillAmount);
        if (f <= 0) return;
        if (fillMethod == FillMethod::Horizontal) {
            const float w = size.x * f;
            // Moves the centre so that the edge at the origin stays put. With width 200 and a fill
            // of 0.25 from the left, w is 50 and shift is -75, so the left edge remains 100 from
            // the old centre. The uv rectangle is cut by the same share, which crops the sprite
            // instead of squeezing it.
            const float shift = (fillOrigin == 0 ? -1.f : 1.f) * (size.x - w) * 0.5f;
            center = Along({center, size, ctx.rotation}, shift, 0);
            uv = fillOrigin == 0 ? Rect{0, 0, f, 1} : Rect{1 - f, 0, f, 1};
            size.x = w;
        } else {
            const float h = size.y * f;
            const float shift = (fillOrigin == 0 ? -1.f : 1.f) * (size.y - h) * 0.5f;
            center = Along({center, size, ctx.rotation}, 0, shift);
            uv = fillOrigin == 0 ? Rect{0, 0, 1, f} : Rect{0, 1 - f, 1, f};
            size.y = h;
        }
    }
    const Rect box = Box(center, size);
    if (!sprite) {
        // Half the shorter side is the largest radius that fits, so a large cornerRadius gives
        // fully rounded ends.
        const float radius = std::min(cornerRadius * ctx.pixelsPerUnit, std::min(size.x, size.y) * 0.5f);
        painter.FillRect(box, c, std::max(0.f, radius), ctx.rotation);
        return;
    }
    if (type == ImageType::Sliced && sprite->sliced()) {
        painter.DrawSpriteSliced(*sprite, box, c, ctx.pixelsPerUnit * 100.f / std::max(1.f, sprite->pixelsPerUnit));
        return;
    }
    painter.DrawSprite(*sprite, box, uv, c, ctx.rotation);
}

void Image::Reflect(Reflector& r) {
    r.Field("sprite", sprite);
    ReflectGraphic(r);
    r.Field("type", type);
    r.Field("fillMethod", fillMethod);
    r.Field("fillOrigin", fillOrigin);
    r.Field("fillAmount", fillAmount);
    r.Field("preserveAspect", preserveAspect);
    r.Field("cornerRadius", cornerRadius);
    // Checked only while reading; a value set from code is clamped by Draw instead.
    if (r.Reading() && (fillAmount < 0 || fillAmount > 1)) r.Invalid("fillAmount", "must lie in 0..1");
}

}  // namespace engine
