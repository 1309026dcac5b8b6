/*
 * Decodes PNG files into RGBA pixels, applies an optional JSON sidecar, and builds sprites in code
 * for plain colours and the soft dot. Load fills the surface and pixel size first and reads the
 * sidecar last, because the border check needs the size. Pixels sit in a SpriteImage owned by its
 * Sprite, while its textures depend on the current SDL renderer and are released only if that
 * renderer's generation still matches. A static initializer hands Load to Assets as the sprite
 * loader.
 */
#include "engine/render/Sprite.h"

#include <SDL_image.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/content/Assets.h"
#include "engine/render/detail/SdlRender.h"

namespace engine {

// One generation number covers the whole map. Textures of an older generation died with their
// renderer, so destroying them here would be a double free; their entries are just dropped.
void SpriteImage::DropTinted() {
    if (tintedGeneration == sdl::generation() && sdl::renderer())
        for (auto& [k, t] : tinted)
            if (t.texture) SDL_DestroyTexture(t.texture);
    tinted.clear();
}

SpriteImage::~SpriteImage() {
    DropTinted();
    sdl::ForgetImage(this);
    // The same generation rule as for the tinted textures. The surface below belongs to no
    // renderer, so it is freed regardless.
    if (texture && textureGeneration == sdl::generation() && sdl::renderer()) SDL_DestroyTexture(texture);
    if (surface) SDL_FreeSurface(surface);
}

namespace {
// The flag itself is not read; its initializer runs at static initialization and installs the
// loader.
[[maybe_unused]] const bool loaderInstalled = [] {
    Assets::SetSpriteLoader([](const std::string& path, std::string* error) { return Sprite::Load(path, error); });
    return true;
}();
}  // namespace

// The image object exists from construction on, so methods test its surface for null and not
// image_ itself.
Sprite::Sprite() : image_(std::make_unique<SpriteImage>()) {}
// Defaulted here because unique_ptr needs the complete SpriteImage to delete it, and Sprite.h only
// forward-declares that type.
Sprite::~Sprite() = default;

namespace {
// A size or position of the sprite: a number a float holds.
float FiniteFloat(const nlohmann::json& j, const std::string& field) {
    if (!j.is_number()) throw std::runtime_error("field \"" + field + "\": expected a number");
    const double d = j.get<double>();
    // Checked as a double before narrowing: 1e39 is a valid double but lies above FLT_MAX, and
    // converting it to float would be undefined.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        throw std::runtime_error("field \"" + field + "\": out-of-range value " + j.dump());
    return static_cast<float>(d);
}

// A sidecar that cannot be opened counts as absent and keeps the defaults. A bad one returns
// false, possibly with some fields already written, so the caller must discard the sprite.
bool ReadSidecar(Sprite& s, const std::string& pngPath, std::string* error) {
    std::string side = pngPath;
    // "cell.png" becomes "cell.json". The match is case-sensitive, so "cell.PNG" becomes
    // "cell.PNG.json".
    if (side.size() > 4 && side.compare(side.size() - 4, 4, ".png") == 0) side.resize(side.size() - 4);
    side += ".json";
    std::ifstream in(side);
    if (!in) return true;
    try {
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(in);
        } catch (const nlohmann::json::out_of_range&) {
            // Covers literals such as 1e400. This handler has to precede the general one, since
            // out_of_range derives from json::exception.
            throw std::runtime_error("a number beyond the range of a double");
        } catch (const nlohmann::json::exception&) {
            throw std::runtime_error("not valid JSON");
        }
        if (!j.is_object()) throw std::runtime_error("not an object");
        auto list = [&](const char* field, std::size_t n) -> const nlohmann::json& {
            const auto& v = j.at(field);
            if (!v.is_array() || v.size() != n)
                throw std::runtime_error(std::string("field \"") + field + "\": expected a list of " +
                                         std::to_string(n));
            return v;
        };
        if (j.contains("pixelsPerUnit")) {
            const float ppu = FiniteFloat(j.at("pixelsPerUnit"), "pixelsPerUnit");
            // Tested after narrowing to float, so a tiny positive value such as 1e-60, which
            // becomes 0, is rejected too.
            if (!(ppu > 0)) throw std::runtime_error("pixelsPerUnit must be above 0");
            s.pixelsPerUnit = ppu;
        }
        if (j.contains("pivot")) {
            const auto& p = list("pivot", 2);
            s.pivot = {FiniteFloat(p[0], "pivot[0]"), FiniteFloat(p[1], "pivot[1]")};
        }
        if (j.contains("border")) {
            const auto& b = list("border", 4);
            s.borderLeft = FiniteFloat(b[0], "border[0]");
            s.borderBottom = FiniteFloat(b[1], "border[1]");
            s.borderRight = FiniteFloat(b[2], "border[2]");
            s.borderTop = FiniteFloat(b[3], "border[3]");
            // Opposite borders may meet but not overlap: a 64 pixel wide image accepts left 20
            // with right 44, but not with right 45.
            if (s.borderLeft < 0 || s.borderBottom < 0 || s.borderRight < 0 || s.borderTop < 0 ||
                s.borderLeft + s.borderRight > s.width() || s.borderBottom + s.borderTop > s.height())
                throw std::runtime_error("border does not fit the image");
        }
    } catch (const std::exception& e) {
        if (error) *error = side + ": " + e.what();
        return false;
    }
    return true;
}

// "content/sprites/cell.png" gives "cell"; either slash style separates directories.
std::string StemOf(const std::string& path) {
    std::string n = path;
    const auto slash = n.find_last_of("/\\");
    if (slash != std::string::npos) n = n.substr(slash + 1);
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0) n.resize(n.size() - 4);
    return n;
}
}  // namespace

std::shared_ptr<Sprite> Sprite::Load(const std::string& fullPath, std::string* error) {
    SDL_Surface* raw = IMG_Load(fullPath.c_str());
    if (!raw) {
        if (error) *error = fullPath + ": cannot read image (" + IMG_GetError() + ")";
        return nullptr;
    }
    // GetPixel and SoftDot rely on four bytes per pixel, so every decoded format is converted. The
    // result is a new surface, which is why the raw one can be freed before the check.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) {
        if (error) *error = fullPath + ": cannot convert image (" + SDL_GetError() + ")";
        return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    // From here the sprite owns the surface, so the early return on a bad sidecar frees it through
    // the destructor.
    s->image_->surface = rgba;
    s->width_ = rgba->w;
    s->height_ = rgba->h;
    s->path = fullPath;
    s->name = StemOf(fullPath);
    if (!ReadSidecar(*s, fullPath, error)) return nullptr;
    return s;
}

// Sizes below 1 are raised to 1. If SDL cannot create the surface, the result is still non-null
// but has size 0 by 0 and no pixels.
std::shared_ptr<Sprite> Sprite::CreateSolid(int width, int height, Color color, std::string name) {
    auto s = std::make_shared<Sprite>();
    width = std::max(1, width);
    height = std::max(1, height);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return s;
    // Clamps, then rounds to the nearest byte: 0.5 gives 127.5, stored as 128.
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(math::Clamp01(v) * 255.f)); };
    SDL_FillRect(surf, nullptr, SDL_MapRGBA(surf->format, byte(color.r), byte(color.g), byte(color.b), byte(color.a)));
    s->image_->surface = surf;
    s->width_ = width;
    s->height_ = height;
    s->name = std::move(name);
    return s;
}

// Built on the first call and shared afterwards, so a change made through the pointer shows
// everywhere the dot is used.
const std::shared_ptr<Sprite>& Sprite::SoftDot() {
    static const std::shared_ptr<Sprite> dot = [] {
        constexpr int n = 32;
        auto s = CreateSolid(n, n, Color::clear(), "softDot");
        SDL_Surface* surf = s->image_->surface;
        if (!surf) return s;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Pixel centres mapped to -1..1, so the dot is symmetric: x = 0 gives -0.96875 and
                // x = 31 gives 0.96875.
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                // Smoothstep of 1 - d, flat at both centre and rim: d = 0.5 gives 0.25 * 2 = 0.5.
                // Outside the unit circle alpha is 0, while the colour stays white.
                const float a = d >= 1 ? 0.f : (1 - d) * (1 - d) * (3 - 2 * (1 - d));
                const Uint32 v = SDL_MapRGBA(surf->format, 255, 255, 255, static_cast<Uint8>(std::lround(a * 255)));
                std::memcpy(static_cast<Uint8*>(surf->pixels) + y * surf->pitch + x * 4, &v, 4);
            }
        return s;
    }();
    return dot;
}

Color Sprite::GetPixel(int x, int y) const {
    SDL_Surface* surf = image_->surface;
    if (!surf || x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    // SDL stores the top row first, whereas y counts from the bottom: with height 4, y = 0 reads
    // row 3. Rows are stepped by pitch, which may exceed width * 4.
    const int row = height_ - 1 - y;
    const Uint8* p = static_cast<const Uint8*>(surf->pixels) + row * surf->pitch + x * 4;
    Uint32 v;
    std::memcpy(&v, p, 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(v, surf->format, &r, &g, &b, &a);
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
}

}  // namespace engine
