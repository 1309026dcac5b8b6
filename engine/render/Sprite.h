#pragma once
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

struct SpriteImage;  // the decoded pixels and their textures (backend side)

// An image used by sprite renderers and UI images: a PNG's pixels with a pivot and a size in world units
// (pixels / pixelsPerUnit). Optional nine-slice borders (in pixels) let UI panels stretch without blurring corners.
// A sidecar `<name>.json` beside the PNG may set {"pixelsPerUnit": 100, "pivot": [0.5, 0.5], "border": [l, b, r, t]}.
class Sprite {
public:
    Sprite();
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Loads a PNG (and its sidecar). Null, with a one-line reason in `error`, when the file is missing or bad.
    static std::shared_ptr<Sprite> Load(const std::string& fullPath, std::string* error = nullptr);
    // A plain rectangle of one colour (tests, placeholders).
    static std::shared_ptr<Sprite> CreateSolid(int width, int height, Color color, std::string name = "solid");
    // The engine's soft round dot (white, fading to clear at the rim): particles, placeholders.
    static const std::shared_ptr<Sprite>& SoftDot();

    std::string name;  // the content id ("cell" for content/sprites/cell.png)
    std::string path;
    float pixelsPerUnit = 100;
    Vector2 pivot{0.5f, 0.5f};  // normalized, from the bottom-left
    // Nine-slice borders in pixels: left, bottom, right, top. All zero: not sliced.
    float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;

    int width() const { return width_; }
    int height() const { return height_; }
    Vector2 pixelSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    // Size in world units at scale 1.
    Vector2 size() const { return pixelSize() / (pixelsPerUnit > 0 ? pixelsPerUnit : 100.f); }
    bool sliced() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }
    // The colour of one pixel (x from the left, y from the bottom); clear outside the image.
    Color GetPixel(int x, int y) const;

    SpriteImage* image() const { return image_.get(); }

private:
    std::unique_ptr<SpriteImage> image_;
    int width_ = 0, height_ = 0;
};

}  // namespace engine
