/*
 * Draws sprites, shapes and text through SDL for callers that use screen pixels with y pointing
 * up, flipping coordinates on the way out. One shared State holds the renderer, the clip stack,
 * the overlays and the font, text and tint caches. sdl::SetRenderer installs the renderer;
 * sdl::DrawFrame then opens the drawing window, runs the world pass, calls the overlays in rising
 * order and sweeps out stale textures. Draw calls outside that window or under an empty clip do
 * nothing, while text can be measured at any time.
 */
#include "engine/render/Renderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/content/Assets.h"
#include "engine/core/Systems.h"
#include "engine/render/Sprite.h"
#include "engine/render/detail/SdlRender.h"

namespace engine {
namespace {

struct Overlay {
    int id;
    int order;
    Renderer::OverlayFn fn;
};

// Identifies one rendered line of text. Colour is not part of the key, because the texture is
// white and gets its colour when drawn.
struct TextKey {
    std::string font;
    int size;
    int outline;
    std::string text;
    bool operator<(const TextKey& o) const {
        return std::tie(size, outline, text, font) < std::tie(o.size, o.outline, o.text, o.font);
    }
};
// A null texture records a line that failed to render, so it is not tried again until the entry
// expires.
struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    int lastFrame = 0;
};

struct State {
    SDL_Renderer* renderer = nullptr;
    Vector2Int size;
    // Changes with every new renderer. A texture stamped with another generation belongs to a
    // renderer that is gone and must not be used.
    std::uint64_t generation = 0;
    bool drawing = false;
    std::vector<Overlay> overlays;
    int nextOverlayId = 0;
    // Each entry is already intersected with the one below it, so the top alone describes the
    // active clip.
    std::vector<SDL_Rect> clips;
    bool clippedOut = false;
    std::string defaultFont;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    std::map<TextKey, TextTexture> texts;
    bool ttfReady = false;
    bool software = false;  // the SDL software renderer: tints go through pre-multiplied textures
    // Images that hold tinted copies, kept so the copies can be swept or dropped. These are raw
    // pointers: an image must leave through ForgetImage before it is freed.
    std::unordered_set<SpriteImage*> tintedImages;
    bool fontWarned = false;
};
// Never destroyed: sprites and components held by other statics may outlive it at exit.
State& S() {
    static State* s = new State;
    return *s;
}

// Clamping comes first so that values above 1 do not wrap around in a byte; 0.5 becomes 128.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(math::Clamp01(v) * 255.f)); }
SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// Screen (bottom-left origin) to SDL's top-left coordinates.
float FlipY(float y) { return static_cast<float>(S().size.y) - y; }
// The upper edge is the one flipped, because SDL measures from the top: on a 600 pixel high
// target, y 100 with height 50 gives 450.
SDL_FRect ToSdlRect(const Rect& r) { return {r.x, FlipY(r.y + r.height), r.width, r.height}; }

bool CanDraw() { return S().drawing && S().renderer && !S().clippedOut; }

void DrawTriangles(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx, SDL_Texture* tex = nullptr) {
    if (v.empty()) return;
    SDL_SetRenderDrawBlendMode(S().renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(S().renderer, tex, v.data(), static_cast<int>(v.size()), idx.empty() ? nullptr : idx.data(),
                       static_cast<int>(idx.size()));
}

// Takes a y-up screen point and flips it here, so polygon code can stay in one coordinate system.
SDL_Vertex Vert(Vector2 screen, SDL_Color c, float u = 0, float v = 0) {
    return SDL_Vertex{SDL_FPoint{screen.x, FlipY(screen.y)}, c, SDL_FPoint{u, v}};
}

// A convex polygon (screen points) filled as a fan.
void FillConvex(const std::vector<Vector2>& pts, Color color) {
    // Fewer than three points enclose no area, so nothing is drawn.
    if (pts.size() < 3) return;
    const SDL_Color c = ToSdl(color);
    std::vector<SDL_Vertex> v;
    v.reserve(pts.size());
    for (const Vector2& p : pts) v.push_back(Vert(p, c));
    std::vector<int> idx;
    // Every triangle shares point 0: five points give (0,1,2), (0,2,3) and (0,3,4). This fills
    // correctly for convex outlines whose points are listed in order around the edge.
    for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) {
        idx.push_back(0);
        idx.push_back(i);
        idx.push_back(i + 1);
    }
    DrawTriangles(v, idx);
}

// Brings SDL in line with the top of the clip stack; it has to run after every change to the
// stack. An empty clip is not passed to SDL but sets clippedOut, which makes CanDraw refuse all
// drawing.
void ApplyClip() {
    State& s = S();
    if (!s.renderer) return;
    if (s.clips.empty()) {
        s.clippedOut = false;
        SDL_RenderSetClipRect(s.renderer, nullptr);
        return;
    }
    const SDL_Rect& r = s.clips.back();
    s.clippedOut = r.w <= 0 || r.h <= 0;
    if (!s.clippedOut) SDL_RenderSetClipRect(s.renderer, &r);
}

void ForgetTexts() {
    for (auto& [k, t] : S().texts)
        if (t.texture && S().renderer) SDL_DestroyTexture(t.texture);
    S().texts.clear();
}

// Opens the font library on first use and caches fonts by path and size, so each size of a face is
// a separate entry. Returns null on failure, and callers must check for it. One error is logged,
// then silence until SetDefaultFont re-arms the warning.
TTF_Font* FontFor(const std::string& requested, int size) {
    State& s = S();
    if (!s.ttfReady) {
        if (TTF_Init() != 0) {
            if (!s.fontWarned) Log::Error(std::string("text: cannot start the font library: ") + TTF_GetError());
            s.fontWarned = true;
            return nullptr;
        }
        s.ttfReady = true;
    }
    const std::string path = requested.empty() ? Renderer::defaultFont() : requested;
    auto key = std::make_pair(path, size);
    if (auto it = s.fonts.find(key); it != s.fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), size);
    if (!f && !s.fontWarned) {
        Log::Error("text: cannot open font " + path + ": " + TTF_GetError());
        s.fontWarned = true;
    }
    s.fonts[key] = f;  // a failed open is remembered as null, not retried every frame
    return f;
}

// Returns the cached texture for a line, rendering it on a miss. The entry may hold a null
// texture, so the caller has to test that as well as the pointer.
const TextTexture* TextureForLine(TTF_Font* font, const std::string& fontName, int size, int outline,
                                  const std::string& line) {
    State& s = S();
    TextKey key{fontName, size, outline, line};
    auto it = s.texts.find(key);
    if (it == s.texts.end()) {
        TextTexture t;
        // The outline is a setting on the shared font object. It goes back to 0 right after
        // rendering, otherwise later measurements and plain lines would include it.
        TTF_SetFontOutline(font, outline);
        // White glyphs let the colour modulation in DrawText produce any colour from one texture.
        SDL_Surface* surf = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
        TTF_SetFontOutline(font, 0);
        if (surf) {
            t.texture = SDL_CreateTextureFromSurface(s.renderer, surf);
            t.w = surf->w;
            t.h = surf->h;
            SDL_FreeSurface(surf);
            if (t.texture) {
                SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
            }
        }
        it = s.texts.emplace(std::move(key), t).first;
    }
    // Stamped on hits as well as misses, since DrawFrame evicts by this number.
    it->second.lastFrame = Time::frameCount();
    // Map entries do not move on insertion, so DrawText can keep this pointer while it adds the
    // outlined version of the same line.
    return &it->second;
}

float TextWidth(TTF_Font* font, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

// Splits at newlines, then wraps each paragraph greedily at spaces if asked to. The result has at
// least one entry: empty text gives one empty line, and a trailing newline adds an empty last
// line.
std::vector<std::string> SplitLines(TTF_Font* font, std::string_view text, bool wrap, float width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        std::string para(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        // Drops the carriage return of Windows line endings, which would otherwise be measured and
        // drawn.
        if (!para.empty() && para.back() == '\r') para.pop_back();
        if (!wrap || width <= 0 || TextWidth(font, para) <= width) {
            lines.push_back(para);
        } else {
            std::string cur;
            std::size_t i = 0;
            // Running up to and including the size lets a paragraph that ends in a space yield a
            // final empty word, which keeps that space.
            while (i <= para.size()) {
                std::size_t sp = para.find(' ', i);
                if (sp == std::string::npos) sp = para.size();
                std::string word = para.substr(i, sp - i);
                std::string tryLine = cur.empty() ? word : cur + " " + word;
                // A line breaks only when it already holds something, so a single word wider than
                // the box gets its own line and overflows instead of looping or vanishing.
                if (!cur.empty() && TextWidth(font, tryLine) > width) {
                    lines.push_back(cur);
                    cur = word;
                } else {
                    cur = tryLine;
                }
                i = sp + 1;
            }
            lines.push_back(cur);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

// ---- backend glue ----------------------------------------------------------------------------------------
namespace sdl {
SDL_Renderer* renderer() { return S().renderer; }
Vector2Int targetSize() { return S().size; }
std::uint64_t generation() { return S().generation; }
// Installs a renderer, or none when r is null. A new pointer drops the cached text and tinted
// textures; the same pointer with another size, as after a resize, keeps them.
void SetRenderer(SDL_Renderer* r, Vector2Int size) {
    State& s = S();
    if (r != s.renderer) {
        ForgetTexts();  // while the old renderer still lives
        for (SpriteImage* img : s.tintedImages) img->DropTinted();
        s.tintedImages.clear();
        if (r)
            ++s.generation;
        else
            ++s.generation;  // old textures die with the old renderer either way
    }
    s.renderer = r;
    s.size = size;
    s.software = false;
    SDL_RendererInfo info;
    // Decides how TintedTextureOf works; if the query fails, the renderer is treated as not being
    // software.
    if (r && SDL_GetRendererInfo(r, &info) == 0) s.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}
void ForgetImage(SpriteImage* image) { S().tintedImages.erase(image); }

// Returns a texture ready to draw in the given tint. Normally that is the base texture with SDL
// colour and alpha modulation, which stays set until the next call changes it. On the software
// renderer each tint other than opaque white gets its own multiplied copy, cached per image.
SDL_Texture* TintedTextureOf(const Sprite& sprite, SDL_Color c) {
    SDL_Texture* base = TextureOf(sprite);
    if (!base) return nullptr;
    SpriteImage* img = sprite.image();
    const bool plain = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    if (!S().software || plain) {
        SDL_SetTextureColorMod(base, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(base, c.a);
        return base;
    }
    if (img->tintedGeneration != S().generation) {
        img->tinted.clear();  // those died with their renderer
        img->tintedGeneration = S().generation;
    }
    // Packs the tint into one number: red 255, green 128, blue 0, alpha 255 becomes 0xFF8000FF.
    const std::uint32_t key = (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a;
    auto& entry = img->tinted[key];
    // Marks the copy as used this frame, which keeps it out of the sweep in DrawFrame.
    entry.lastFrame = Time::frameCount();
    if (entry.texture) return entry.texture;
    SDL_Surface* copy = SDL_DuplicateSurface(img->surface);
    // If a copy cannot be made, the sprite is still drawn with the base texture, without the tint.
    if (!copy) return base;
    auto* px = static_cast<Uint8*>(copy->pixels);
    for (int y = 0; y < copy->h; ++y) {
        // Rows are stepped by pitch, as SDL may pad them beyond width times 4.
        Uint8* row = px + y * copy->pitch;
        for (int x = 0; x < copy->w; ++x) {  // RGBA32: bytes in R, G, B, A order
            Uint8* p = row + x * 4;
            // Adding 127 before dividing rounds to the nearest value: 200 times 128 gives 25600,
            // and the result is 100.
            p[0] = static_cast<Uint8>((p[0] * c.r + 127) / 255);
            p[1] = static_cast<Uint8>((p[1] * c.g + 127) / 255);
            p[2] = static_cast<Uint8>((p[2] * c.b + 127) / 255);
            p[3] = static_cast<Uint8>((p[3] * c.a + 127) / 255);
        }
    }
    entry.texture = SDL_CreateTextureFromSurface(S().renderer, copy);
    SDL_FreeSurface(copy);
    if (!entry.texture) return base;
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    // From here on DrawFrame can find and expire this image's copies.
    S().tintedImages.insert(img);
    return entry.texture;
}
// Uploads the image's surface on first use and again after a renderer change. Returns null without
// an image, surface or renderer; a failed upload is tried again on the next call.
SDL_Texture* TextureOf(const Sprite& sprite) {
    SpriteImage* img = sprite.image();
    if (!img || !img->surface || !S().renderer) return nullptr;
    if (img->texture && img->textureGeneration == S().generation) return img->texture;
    img->texture = SDL_CreateTextureFromSurface(S().renderer, img->surface);
    img->textureGeneration = S().generation;
    if (img->texture) {
        SDL_SetTextureBlendMode(img->texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(img->texture, SDL_ScaleModeLinear);
    }
    return img->texture;
}
}  // namespace sdl

// ---- public API ------------------------------------------------------------------------------------------
int Renderer::AddOverlay(int order, OverlayFn fn) {
    State& s = S();
    // Ids start at 1 and are not reused after removal, so an old id cannot remove a newer overlay.
    const int id = ++s.nextOverlayId;
    Overlay o{id, order, std::move(fn)};
    // The list stays sorted by order. Inserting at the upper bound puts equal orders in the
    // sequence they were added.
    s.overlays.insert(std::upper_bound(s.overlays.begin(), s.overlays.end(), o,
                                       [](const Overlay& a, const Overlay& b) { return a.order < b.order; }),
                      std::move(o));
    return id;
}
void Renderer::RemoveOverlay(int id) {
    std::erase_if(S().overlays, [id](const Overlay& o) { return o.id == id; });
}

bool Renderer::drawing() { return S().drawing && S().renderer; }
Vector2Int Renderer::targetSize() { return S().size; }

void Renderer::DrawSprite(const Sprite& sprite, const Rect& rect, Color tint, float rotationDeg, Vector2 pivot,
                          bool flipX, bool flipY, const Rect& uv) {
    if (!CanDraw() || tint.a <= 0 || rect.width == 0 || rect.height == 0) return;
    SDL_Texture* tex = sdl::TintedTextureOf(sprite, ToSdl(tint));
    if (!tex) return;
    const float W = static_cast<float>(sprite.width()), H = static_cast<float>(sprite.height());
    // uv counts from the bottom left but SDL rows from the top: on a 100 pixel high sprite, uv.y 0
    // with height 0.5 selects rows 50 to 99, the lower half.
    SDL_Rect src{static_cast<int>(std::lround(uv.x * W)), static_cast<int>(std::lround((1 - uv.y - uv.height) * H)),
                 static_cast<int>(std::lround(uv.width * W)), static_cast<int>(std::lround(uv.height * H))};
    if (src.w <= 0 || src.h <= 0) return;
    Rect r = rect;
    // A negative size means mirrored. The rect is rewritten to cover the same area with a positive
    // size: x 10 with width -4 becomes x 6 with width 4, and a pivot of 0.25 becomes 0.75, the
    // same point on screen.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
        flipX = !flipX;
        pivot.x = 1 - pivot.x;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
        flipY = !flipY;
        pivot.y = 1 - pivot.y;
    }
    const SDL_FRect dst = ToSdlRect(r);
    // SDL wants the rotation centre in pixels from the top left of the destination, so the y-up
    // pivot is inverted.
    const SDL_FPoint center{pivot.x * r.width, (1 - pivot.y) * r.height};
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    // Positive angles turn clockwise in SDL, so the sign is flipped to make them counter-clockwise
    // here.
    SDL_RenderCopyExF(S().renderer, tex, &src, &dst, -rotationDeg, &center, static_cast<SDL_RendererFlip>(flip));
}

// Draws nine pieces: corners keep their scaled border size, edges stretch along one axis and the
// centre along both. A sprite without borders goes to DrawSprite as a whole.
void Renderer::DrawSpriteSliced(const Sprite& sprite, const Rect& rect, Color tint, float borderScale) {
    if (!sprite.sliced()) {
        DrawSprite(sprite, rect, tint);
        return;
    }
    if (!CanDraw() || tint.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
    SDL_Texture* tex = sdl::TintedTextureOf(sprite, ToSdl(tint));
    if (!tex) return;
    const float W = static_cast<float>(sprite.width()), H = static_cast<float>(sprite.height());
    // Source columns and rows (pixels, SDL top-left), and destination sizes, shrunk when the rect is too small.
    float l = sprite.borderLeft * borderScale, rr = sprite.borderRight * borderScale;
    float b = sprite.borderBottom * borderScale, t = sprite.borderTop * borderScale;
    // Borders that do not fit shrink in proportion: 20 and 20 in a rect 30 wide are scaled by 0.75
    // to 15 each, so opposite pieces meet without overlapping.
    if (l + rr > rect.width && l + rr > 0) {
        const float k = rect.width / (l + rr);
        l *= k;
        rr *= k;
    }
    if (b + t > rect.height && b + t > 0) {
        const float k = rect.height / (b + t);
        b *= k;
        t *= k;
    }
    const float sx[4] = {0, sprite.borderLeft, W - sprite.borderRight, W};
    const float sy[4] = {0, sprite.borderTop, H - sprite.borderBottom, H};  // SDL rows, top first
    const SDL_FRect d = ToSdlRect(rect);
    // Edges snapped to whole pixels, so neighbouring pieces meet without a seam.
    const float dx[4] = {std::round(d.x), std::round(d.x + l), std::round(d.x + d.w - rr), std::round(d.x + d.w)};
    const float dy[4] = {std::round(d.y), std::round(d.y + t), std::round(d.y + d.h - b), std::round(d.y + d.h)};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{static_cast<int>(sx[col]), static_cast<int>(sy[row]),
                               static_cast<int>(sx[col + 1] - sx[col]), static_cast<int>(sy[row + 1] - sy[row])};
            const SDL_FRect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            // Skips pieces with no area, such as the column of a zero border or a middle squeezed
            // out by its borders.
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            SDL_RenderCopyF(S().renderer, tex, &src, &dst);
        }
}

void Renderer::FillRect(const Rect& rect, Color color) {
    if (!CanDraw() || color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
    const SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawBlendMode(S().renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(S().renderer, c.r, c.g, c.b, c.a);
    const SDL_FRect r = ToSdlRect(rect);
    SDL_RenderFillRectF(S().renderer, &r);
}

void Renderer::FillRotatedRect(Vector2 center, Vector2 size, float rotationDeg, Color color) {
    if (!CanDraw() || color.a <= 0) return;
    // The two rotated half axes reach every corner by adding and subtracting, listed below in
    // order around the edge as the fan requires.
    const Vector2 hx = math::Rotate({size.x * 0.5f, 0}, rotationDeg);
    const Vector2 hy = math::Rotate({0, size.y * 0.5f}, rotationDeg);
    FillConvex({center - hx - hy, center + hx - hy, center + hx + hy, center - hx + hy}, color);
}

void Renderer::FillRoundedRect(const Rect& rect, float radius, Color color) {
    if (!CanDraw() || color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
    // At most half the shorter side, where the corner arcs of that side meet and form a round end.
    radius = std::clamp(radius, 0.f, std::min(rect.width, rect.height) * 0.5f);
    if (radius < 0.5f) {
        FillRect(rect, color);
        return;
    }
    // About one segment per two pixels of radius: 20 gives 10, while 4 is raised to 4 and 100 is
    // capped at 16.
    const int seg = std::clamp(static_cast<int>(radius / 2), 4, 16);
    std::vector<Vector2> pts;
    const Vector2 corners[4] = {{rect.x + rect.width - radius, rect.y + radius},
                                {rect.x + rect.width - radius, rect.y + rect.height - radius},
                                {rect.x + radius, rect.y + rect.height - radius},
                                {rect.x + radius, rect.y + radius}};
    // Arcs begin at the bottom right corner and go counter-clockwise, matching the corner order
    // above, so all points form one continuous outline. The straight sides come from joining one
    // arc's end to the next one's start.
    const float startDeg[4] = {-90, 0, 90, 180};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= seg; ++i) {
            const float a = (startDeg[k] + 90.f * i / seg) * math::Deg2Rad;
            pts.push_back({corners[k].x + std::cos(a) * radius, corners[k].y + std::sin(a) * radius});
        }
    FillConvex(pts, color);
}

void Renderer::FillConvexPolygon(const std::vector<Vector2>& points, Color color) {
    if (!CanDraw() || color.a <= 0) return;
    FillConvex(points, color);
}

void Renderer::FillCircle(Vector2 center, float radius, Color color) {
    if (!CanDraw() || color.a <= 0 || radius <= 0) return;
    // Bigger circles get more segments: radius 5 uses 10, radius 30 uses 30 and radius 100 stops
    // at 48.
    const int seg = std::clamp(static_cast<int>(radius), 10, 48);
    std::vector<Vector2> pts;
    pts.reserve(seg);
    for (int i = 0; i < seg; ++i) {
        const float a = 2 * 3.14159265f * i / seg;
        pts.push_back({center.x + std::cos(a) * radius, center.y + std::sin(a) * radius});
    }
    FillConvex(pts, color);
}

void Renderer::DrawLine(Vector2 a, Vector2 b, Color color, float width) {
    if (!CanDraw() || color.a <= 0) return;
    // Thin lines go straight to SDL, and the width has no further effect; the small margin absorbs
    // rounding around 1.
    if (width <= 1.01f) {
        const SDL_Color c = ToSdl(color);
        SDL_SetRenderDrawBlendMode(S().renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(S().renderer, c.r, c.g, c.b, c.a);
        SDL_RenderDrawLineF(S().renderer, a.x, FlipY(a.y), b.x, FlipY(b.y));
        return;
    }
    const Vector2 d = (b - a).normalized();
    // Half the width, perpendicular to the line. Offsetting both ends by it to either side gives a
    // quad of the full width.
    const Vector2 n{-d.y * width * 0.5f, d.x * width * 0.5f};
    FillConvex({a - n, b - n, b + n, a + n}, color);
}

void Renderer::DrawRectOutline(const Rect& r, Color color, float width) {
    const float w = std::max(1.f, width);
    FillRect({r.x, r.y, r.width, w}, color);
    FillRect({r.x, r.y + r.height - w, r.width, w}, color);
    // The side bars leave out the corners already covered by the top and bottom bars; overlapping
    // there would blend a translucent colour twice.
    FillRect({r.x, r.y + w, w, r.height - 2 * w}, color);
    FillRect({r.x + r.width - w, r.y + w, w, r.height - 2 * w}, color);
}

Vector2 Renderer::MeasureText(std::string_view text, const TextStyle& style, float wrapWidth) {
    // Must round the same way as DrawText, or measured and drawn text would use different font
    // sizes.
    const int size = std::max(1, static_cast<int>(std::lround(style.size)));
    TTF_Font* font = FontFor(style.font, size);
    if (!font) return {};
    const auto lines = SplitLines(font, text, style.wrap, wrapWidth);
    float w = 0;
    for (const auto& l : lines) w = std::max(w, TextWidth(font, l));
    const float lineH = TTF_FontLineSkip(font) * style.lineSpacing;
    // The last line counts its full font height instead of a line step: three lines with step 20
    // and height 18 measure 58.
    const float h = lines.empty() ? 0 : lineH * (lines.size() - 1) + TTF_FontHeight(font);
    return {w, h};
}

// Lays out the text in the box and draws each line as shadow, outline, then fill, so later layers
// cover earlier ones. Nothing is clipped to the box; text that is too large runs over its edges.
void Renderer::DrawText(std::string_view text, const Rect& box, const TextStyle& style) {
    if (!CanDraw() || text.empty()) return;
    const int size = std::max(1, static_cast<int>(std::lround(style.size)));
    TTF_Font* font = FontFor(style.font, size);
    if (!font) return;
    const std::string& fontName = style.font.empty() ? defaultFont() : style.font;
    const auto lines = SplitLines(font, text, style.wrap, box.width);
    const float lineH = TTF_FontLineSkip(font) * style.lineSpacing;
    const float fontH = static_cast<float>(TTF_FontHeight(font));
    const float blockH = lineH * (lines.size() - 1) + fontH;
    // Top of the block in screen coordinates (y up).
    float top = box.y + box.height;
    // A block 40 high in a box 100 high starts 70 above the box's bottom, leaving 30 on both
    // sides.
    if (style.valign == TextVAlign::Middle) top = box.y + (box.height + blockH) * 0.5f;
    if (style.valign == TextVAlign::Bottom) top = box.y + blockH;
    const int outline = std::max(0, static_cast<int>(std::lround(style.outlineWidth)));

    auto blit = [&](const TextTexture* t, float x, float yTop, Color c, float inset) {
        if (!t || !t->texture || c.a <= 0) return;
        const SDL_Color sc = ToSdl(c);
        SDL_SetTextureColorMod(t->texture, sc.r, sc.g, sc.b);
        SDL_SetTextureAlphaMod(t->texture, sc.a);
        // An outlined texture is larger than the plain one by the outline on each side. Moving it
        // left and up by the inset lines its glyphs up with the fill.
        const SDL_FRect dst{x - inset, FlipY(yTop) - inset, static_cast<float>(t->w), static_cast<float>(t->h)};
        SDL_RenderCopyF(S().renderer, t->texture, nullptr, &dst);
    };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Empty lines draw nothing but keep their place, because the position is computed from the
        // index.
        if (line.empty()) continue;
        const TextTexture* main = TextureForLine(font, fontName, size, 0, line);
        if (!main) continue;
        float x = box.x;
        // Alignment uses the plain texture's width, so adding an outline does not shift the text.
        if (style.align == TextAlign::Center) x = box.x + (box.width - main->w) * 0.5f;
        if (style.align == TextAlign::Right) x = box.x + box.width - main->w;
        const float yTop = top - lineH * static_cast<float>(i);
        const float alpha = style.color.a;
        if (style.shadowOffset.x != 0 || style.shadowOffset.y != 0) {
            Color sc = style.shadowColor;
            // Shadow and outline also take on the text colour's alpha, so all layers fade
            // together.
            sc.a *= alpha;
            // With an outline, the shadow is cast from the outlined shape so that it matches the
            // full silhouette.
            if (outline > 0)
                blit(TextureForLine(font, fontName, size, outline, line), x + style.shadowOffset.x,
                     yTop + style.shadowOffset.y, sc, static_cast<float>(outline));
            else
                blit(main, x + style.shadowOffset.x, yTop + style.shadowOffset.y, sc, 0);
        }
        if (outline > 0) {
            Color oc = style.outlineColor;
            oc.a *= alpha;
            blit(TextureForLine(font, fontName, size, outline, line), x, yTop, oc, static_cast<float>(outline));
        }
        blit(main, x, yTop, style.color, 0);
    }
}

void Renderer::PushClip(const Rect& rect) {
    State& s = S();
    const SDL_FRect f = ToSdlRect(rect);
    // Rounded outwards to keep partly covered pixels: x 10.4 with width 5.2 spans 10 to 16, a
    // width of 6.
    SDL_Rect r{static_cast<int>(std::floor(f.x)), static_cast<int>(std::floor(f.y)),
               static_cast<int>(std::ceil(f.x + f.w) - std::floor(f.x)),
               static_cast<int>(std::ceil(f.y + f.h) - std::floor(f.y))};
    if (r.w < 0) r.w = 0;
    if (r.h < 0) r.h = 0;
    // A nested clip can only shrink the current one. Without any overlap it becomes empty, and
    // drawing stops until it is popped.
    if (!s.clips.empty()) {
        SDL_Rect out;
        if (!SDL_IntersectRect(&s.clips.back(), &r, &out)) out = SDL_Rect{0, 0, 0, 0};
        r = out;
    }
    s.clips.push_back(r);
    ApplyClip();
}

// Restores the enclosing clip, or none at all when the last one goes; an extra pop on an empty
// stack changes nothing.
void Renderer::PopClip() {
    if (!S().clips.empty()) S().clips.pop_back();
    ApplyClip();
}

void Renderer::SetDefaultFont(const std::string& path) {
    S().defaultFont = path;
    // Lets the next font failure be logged again, since it concerns a different path.
    S().fontWarned = false;
}
// Unless set, the font shipped in the content folder, else the system's copy of the same font.
const std::string& Renderer::defaultFont() {
    if (!S().defaultFont.empty()) return S().defaultFont;
    static std::string forRoot, found;
    // The lookup is cached and repeated when the content root changes, which avoids a file system
    // check for every text call.
    if (forRoot != Assets::contentRoot() || found.empty()) {
        forRoot = Assets::contentRoot();
        const std::string shipped = Assets::FullPath("fonts/DejaVuSans-Bold.ttf");
        found = std::filesystem::exists(shipped) ? shipped : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    }
    return found;
}

// ---- the frame ---------------------------------------------------------------------------------------------
namespace detail {
void DrawWorldPass();  // WorldDrawable.cpp
}

// Renders one frame's content; without a renderer it returns at once and sweeps nothing. The sweep
// comes after drawing, so everything used this frame already carries the current frame number.
void sdl::DrawFrame() {
    State& s = S();
    if (!s.renderer) return;
    s.drawing = true;
    // Clips left from an earlier frame must not limit this one.
    s.clips.clear();
    ApplyClip();
    detail::DrawWorldPass();
    const auto overlays = s.overlays;  // an overlay may add or remove overlays
    for (const Overlay& o : overlays) {
        if (!o.fn) continue;
        Guarded("render overlay", [&] { o.fn(); });
        // A clip that an overlay pushed and did not pop is cleared here, so it cannot cut off the
        // next overlay.
        if (!s.clips.empty()) {
            s.clips.clear();
            ApplyClip();
        }
    }
    s.drawing = false;
    // Text and tinted textures unused for a while go, so changing numbers and fades do not pile up.
    const int now = Time::frameCount();
    for (auto it = s.tintedImages.begin(); it != s.tintedImages.end();) {
        auto& map = (*it)->tinted;
        std::erase_if(map, [&](auto& kv) {
            // Keeps copies used within the last 30 frames. A stamp ahead of the current frame
            // means the counter went back, and such a copy is removed too.
            if (now - kv.second.lastFrame <= 30 && now >= kv.second.lastFrame) return false;
            if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
            return true;
        });
        // An image leaves the set with its last copy; TintedTextureOf adds it again when it makes
        // a new one.
        it = map.empty() ? s.tintedImages.erase(it) : std::next(it);
    }
    for (auto it = s.texts.begin(); it != s.texts.end();) {
        // Text lines stay longer than tints, up to 120 frames after their last use.
        if (now - it->second.lastFrame > 120) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = s.texts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
