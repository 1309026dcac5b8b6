#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Sprite;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextStyle {
    float size = 32;  // pixel height of the font
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
    TextVAlign valign = TextVAlign::Middle;
    float outlineWidth = 0;  // pixels; 0 draws no outline
    Color outlineColor{0, 0, 0, 1};
    Vector2 shadowOffset{0, 0};  // pixels, +y up; zero draws no shadow
    Color shadowColor{0, 0, 0, 0.5f};
    bool wrap = false;        // break lines at spaces to fit the box's width
    float lineSpacing = 1.f;  // multiple of the font's line height
    std::string font;         // a font file path; empty takes the default font
};

// The draw API of the render phase. Everything is in screen pixels with the origin at the bottom-left (the input
// module's convention); rotations are degrees counter-clockwise. Calls outside the render phase, or with no
// display, do nothing. The world pass (sprites, particles, trails) draws first; overlays (the UI) draw on top.
class Renderer {
public:
    using OverlayFn = std::function<void()>;
    // Draws `fn` after the world pass, lower order first; equal orders in the order they were added.
    static int AddOverlay(int order, OverlayFn fn);
    static void RemoveOverlay(int id);

    // True while a frame is being drawn (inside the render phase with a display).
    static bool drawing();
    // The target's size in pixels (the screen).
    static Vector2Int targetSize();

    // A sprite stretched over `rect`, tinted (colour and alpha multiply the pixels), rotated around the point
    // at `pivot` (normalized inside the rect). `uv` selects a part of the sprite (normalized, from the
    // bottom-left); the whole by default.
    static void DrawSprite(const Sprite& sprite, const Rect& rect, Color tint, float rotationDeg = 0,
                           Vector2 pivot = {0.5f, 0.5f}, bool flipX = false, bool flipY = false,
                           const Rect& uv = Rect{0, 0, 1, 1});
    // Nine-slice: corners keep their size (times borderScale), edges and centre stretch.
    static void DrawSpriteSliced(const Sprite& sprite, const Rect& rect, Color tint, float borderScale = 1);
    static void FillRect(const Rect& rect, Color color);
    // A rectangle rotated around its centre.
    static void FillRotatedRect(Vector2 center, Vector2 size, float rotationDeg, Color color);
    static void FillRoundedRect(const Rect& rect, float radius, Color color);
    // A convex polygon, points in order (either winding).
    static void FillConvexPolygon(const std::vector<Vector2>& points, Color color);
    static void FillCircle(Vector2 center, float radius, Color color);
    static void DrawLine(Vector2 a, Vector2 b, Color color, float width = 1);
    static void DrawRectOutline(const Rect& rect, Color color, float width = 1);

    // Text placed in `box` by the style's alignment (wrapped to its width when style.wrap).
    static void DrawText(std::string_view text, const Rect& box, const TextStyle& style);
    // Size in pixels of the text's lines (wrapped to wrapWidth when style.wrap and wrapWidth > 0).
    static Vector2 MeasureText(std::string_view text, const TextStyle& style, float wrapWidth = 0);

    // Clipping: drawing is limited to the intersection of the pushed rectangles.
    static void PushClip(const Rect& rect);
    static void PopClip();

    // The font used when a style names none (content/fonts/DejaVuSans-Bold.ttf, set by the executable).
    static void SetDefaultFont(const std::string& path);
    static const std::string& defaultFont();
};

}  // namespace engine
