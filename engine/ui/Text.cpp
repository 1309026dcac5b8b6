/*
 * Turns a text element's fields into one UiTextDraw in screen pixels and hands it to the painter.
 * Sizes given in canvas units are scaled by pixelsPerUnit, and every colour's alpha is multiplied
 * by the alpha passed down in the context.
 */
#include "engine/ui/Text.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/ui/UiPainter.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Text);

void Text::Draw(UiPainter& painter, const UiDrawContext& ctx) {
    if (text.empty()) return;
    UiTextDraw d;
    d.text = text;
    // The context gives a centre and the painter wants a corner: centre (100, 50) with size (40,
    // 20) starts at (80, 40).
    d.box = {ctx.center.x - ctx.size.x * 0.5f, ctx.center.y - ctx.size.y * 0.5f, ctx.size.x, ctx.size.y};
    d.pixelSize = static_cast<float>(fontSize) * ctx.pixelsPerUnit;
    // fontSize 48 at 0.5 pixels per unit gives 24; below one pixel nothing is drawn.
    if (d.pixelSize < 1) return;
    d.bold = bold;
    d.wrap = wrap;
    d.lineSpacing = lineSpacing;
    d.alignment = alignment;
    d.color = color;
    d.color.a *= ctx.alpha;
    if (d.color.a <= 0.001f) return;
    // When off, outlinePixels keeps its default of 0.
    if (outline) {
        d.outlinePixels = outlineWidth * ctx.pixelsPerUnit;
        d.outlineColor = outlineColor;
        d.outlineColor.a *= ctx.alpha;
    }
    if (shadow) {
        d.shadowOffset = shadowOffset * ctx.pixelsPerUnit;
        d.shadowColor = shadowColor;
        d.shadowColor.a *= ctx.alpha;
    }
    painter.DrawText(d);
}

void Text::Reflect(Reflector& r) {
    r.Field("text", text);
    ReflectGraphic(r);
    r.Field("fontSize", fontSize);
    r.Field("alignment", alignment);
    r.Field("bold", bold);
    r.Field("wrap", wrap);
    r.Field("lineSpacing", lineSpacing);
    r.Field("outline", outline);
    r.Field("outlineColor", outlineColor);
    r.Field("outlineWidth", outlineWidth);
    r.Field("shadow", shadow);
    r.Field("shadowColor", shadowColor);
    r.Field("shadowOffset", shadowOffset);
    // Checked only while reading, so writing never reports an error.
    if (r.Reading() && fontSize <= 0) r.Invalid("fontSize", "must be above 0");
    if (r.Reading() && (static_cast<int>(alignment) < 0 || static_cast<int>(alignment) > 8))
        r.Invalid("alignment", "must be 0..8 (UpperLeft..LowerRight)");
}

}  // namespace engine
