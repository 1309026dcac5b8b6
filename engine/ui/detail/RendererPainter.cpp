/*
 * Carries the UI's painter calls over to the renderer's draw functions. On the way it snaps
 * unrotated rectangles to whole pixels, chooses the fill call by corner radius and rotation, and
 * translates text settings into the renderer's style, with a regular font file for text that is
 * not bold.
 */
#include "engine/ui/detail/RendererPainter.h"

#include <cmath>
#include <filesystem>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

namespace {
// The regular face beside the bold default font ("DejaVuSans-Bold.ttf" -> "DejaVuSans.ttf"), else the system's;
// without either, regular text is drawn in the bold face.
const std::string& RegularFont() {
    // Kept between calls, so the disk is searched again only when the default font's path changes.
    static std::string forDefault, regular;
    const std::string& bold = Renderer::defaultFont();
    if (bold != forDefault) {
        forDefault = bold;
        regular.clear();
        const auto at = bold.rfind("-Bold");
        if (at != std::string::npos) {
            std::string candidate = bold;
            candidate.erase(at, 5);
            // With an error code, a failed check does not throw and counts as not found.
            std::error_code ec;
            if (std::filesystem::exists(candidate, ec)) regular = candidate;
        }
        static const char* kSystemRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        std::error_code ec;
        if (regular.empty() && std::filesystem::exists(kSystemRegular, ec)) regular = kSystemRegular;
    }
    return regular;
}
// Whole-pixel edges keep panels crisp and let nine-slice pieces meet without seams.
Rect Snap(const Rect& r) {
    // Rounds edges, not sizes. With x 10.4 and width 20.3 the edges become 10 and 31, so a
    // neighbour starting at 30.7 also starts at 31; rounding the width alone would end at 30 and
    // leave a gap.
    const float x0 = std::round(r.x), y0 = std::round(r.y);
    const float x1 = std::round(r.x + r.width), y1 = std::round(r.y + r.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

// A radius above half a pixel decides first, and that call takes no rotation.
void RendererPainter::FillRect(const Rect& r, const Color& c, float cornerRadius, float rotation) {
    if (cornerRadius > 0.5f) {
        Renderer::FillRoundedRect(Snap(r), cornerRadius, c);
    } else if (std::fabs(rotation) > 0.01f) {
        // Turned edges do not follow the pixel grid, so the rectangle goes unsnapped, given by its
        // centre.
        Renderer::FillRotatedRect({r.x + r.width * 0.5f, r.y + r.height * 0.5f}, {r.width, r.height}, rotation, c);
    } else {
        Renderer::FillRect(Snap(r), c);
    }
}

void RendererPainter::DrawSprite(const Sprite& s, const Rect& r, const Rect& uv, const Color& c, float rotation) {
    Renderer::DrawSprite(s, std::fabs(rotation) > 0.01f ? r : Snap(r), c, rotation, {0.5f, 0.5f}, false, false, uv);
}

void RendererPainter::DrawSpriteSliced(const Sprite& s, const Rect& r, const Color& c, float borderScale) {
    Renderer::DrawSpriteSliced(s, Snap(r), c, borderScale);
}

void RendererPainter::DrawText(const UiTextDraw& t) {
    TextStyle style;
    style.size = t.pixelSize;
    style.color = t.color;
    // Alignments count row by row, three to a row: 5 gives column 2 and row 1, right and middle.
    const int column = static_cast<int>(t.alignment) % 3, row = static_cast<int>(t.alignment) / 3;
    style.align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
    style.valign = row == 0 ? TextVAlign::Top : row == 1 ? TextVAlign::Middle : TextVAlign::Bottom;
    style.outlineWidth = t.outlinePixels;
    style.outlineColor = t.outlineColor;
    style.shadowOffset = t.shadowOffset;
    style.shadowColor = t.shadowColor;
    style.wrap = t.wrap;
    style.lineSpacing = t.lineSpacing;
    // Bold text leaves the style's own font in place.
    if (!t.bold) style.font = RegularFont();
    Renderer::DrawText(t.text, t.box, style);
}

void RendererPainter::PushClip(const Rect& r) { Renderer::PushClip(r); }
void RendererPainter::PopClip() { Renderer::PopClip(); }
Vector2 RendererPainter::SpriteSize(const Sprite& s) const { return s.pixelSize(); }

}  // namespace engine
