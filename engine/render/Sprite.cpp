#include "engine/render/Sprite.h"

#include <SDL_image.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/content/Assets.h"
#include "engine/render/detail/SdlRender.h"

namespace engine {

void SpriteImage::DropTinted() {
    if (tintedGeneration == sdl::generation() && sdl::renderer())
        for (auto& [k, t] : tinted)
            if (t.texture) SDL_DestroyTexture(t.texture);
    tinted.clear();
}

SpriteImage::~SpriteImage() {
    DropTinted();
    sdl::ForgetImage(this);
    if (texture && textureGeneration == sdl::generation() && sdl::renderer()) SDL_DestroyTexture(texture);
    if (surface) SDL_FreeSurface(surface);
}

namespace {
[[maybe_unused]] const bool loaderInstalled = [] {
    Assets::SetSpriteLoader([](const std::string& path, std::string* error) { return Sprite::Load(path, error); });
    return true;
}();
}  // namespace

Sprite::Sprite() : image_(std::make_unique<SpriteImage>()) {}
Sprite::~Sprite() = default;

namespace {
bool ReadSidecar(Sprite& s, const std::string& pngPath, std::string* error) {
    std::string side = pngPath;
    if (side.size() > 4 && side.compare(side.size() - 4, 4, ".png") == 0) side.resize(side.size() - 4);
    side += ".json";
    std::ifstream in(side);
    if (!in) return true;
    try {
        nlohmann::json j = nlohmann::json::parse(in);
        if (!j.is_object()) throw std::runtime_error("not an object");
        if (j.contains("pixelsPerUnit")) {
            const float ppu = j.at("pixelsPerUnit").get<float>();
            if (!(ppu > 0)) throw std::runtime_error("pixelsPerUnit must be above 0");
            s.pixelsPerUnit = ppu;
        }
        if (j.contains("pivot")) {
            const auto& p = j.at("pivot");
            s.pivot = {p.at(0).get<float>(), p.at(1).get<float>()};
        }
        if (j.contains("border")) {
            const auto& b = j.at("border");
            s.borderLeft = b.at(0).get<float>();
            s.borderBottom = b.at(1).get<float>();
            s.borderRight = b.at(2).get<float>();
            s.borderTop = b.at(3).get<float>();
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
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) {
        if (error) *error = fullPath + ": cannot convert image (" + SDL_GetError() + ")";
        return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    s->image_->surface = rgba;
    s->width_ = rgba->w;
    s->height_ = rgba->h;
    s->path = fullPath;
    s->name = StemOf(fullPath);
    if (!ReadSidecar(*s, fullPath, error)) return nullptr;
    return s;
}

std::shared_ptr<Sprite> Sprite::CreateSolid(int width, int height, Color color, std::string name) {
    auto s = std::make_shared<Sprite>();
    width = std::max(1, width);
    height = std::max(1, height);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return s;
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(math::Clamp01(v) * 255.f)); };
    SDL_FillRect(surf, nullptr, SDL_MapRGBA(surf->format, byte(color.r), byte(color.g), byte(color.b), byte(color.a)));
    s->image_->surface = surf;
    s->width_ = width;
    s->height_ = height;
    s->name = std::move(name);
    return s;
}

const std::shared_ptr<Sprite>& Sprite::SoftDot() {
    static const std::shared_ptr<Sprite> dot = [] {
        constexpr int n = 32;
        auto s = CreateSolid(n, n, Color::clear(), "softDot");
        SDL_Surface* surf = s->image_->surface;
        if (!surf) return s;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float a = d >= 1 ? 0.f : (1 - d) * (1 - d) * (3 - 2 * (1 - d)) ;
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
    const int row = height_ - 1 - y;
    const Uint8* p = static_cast<const Uint8*>(surf->pixels) + row * surf->pitch + x * 4;
    Uint32 v;
    std::memcpy(&v, p, 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(v, surf->format, &r, &g, &b, &a);
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
}

}  // namespace engine
