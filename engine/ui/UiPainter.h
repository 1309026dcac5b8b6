#pragma once
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

namespace engine {

class Sprite;

// Where an element stands on the screen: the centre and size of its rectangle in pixels (origin bottom-left),
// its rotation in degrees, and the alpha that canvas groups pass down.
struct UiDrawContext {
    Vector2 center;
    Vector2 size;
    float rotation = 0;
    float alpha = 1;
    float pixelsPerUnit = 1;  // screen pixels per canvas unit here (canvas scale times the element's scale)
};

struct UiTextDraw {
    std::string text;
    Rect box;  // screen pixels, origin bottom-left
    float pixelSize = 24;
    bool bold = false;
    bool wrap = true;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    Color color;
    float outlinePixels = 0;
    Color outlineColor;
    Vector2 shadowOffset;  // pixels; zero for none
    Color shadowColor;
};

// What the UI needs from the picture. Rectangles are screen pixels with the origin at the bottom left.
class UiPainter {
public:
    virtual ~UiPainter() = default;
    // A flat rectangle, rounded by `cornerRadius` pixels, turned by `rotation` degrees about its centre.
    virtual void FillRect(const Rect& r, const Color& c, float cornerRadius, float rotation) = 0;
    // The part `uv` (0..1 of the sprite, origin bottom-left) of a sprite stretched over `r`.
    virtual void DrawSprite(const Sprite& s, const Rect& r, const Rect& uv, const Color& c, float rotation) = 0;
    // Nine-slice: the sprite's borders keep their size (times borderScale) and the rest stretches.
    virtual void DrawSpriteSliced(const Sprite& s, const Rect& r, const Color& c, float borderScale) = 0;
    virtual void DrawText(const UiTextDraw& t) = 0;
    // Clips what follows to the intersection with the current clip; Pop restores the previous clip.
    virtual void PushClip(const Rect& r) = 0;
    virtual void PopClip() = 0;
    // The sprite's size in pixels (for preserveAspect); (0, 0) when unknown.
    virtual Vector2 SpriteSize(const Sprite& s) const = 0;
};

}  // namespace engine
