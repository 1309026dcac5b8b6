#pragma once
// The SDL side of the render module: shared by Display, Renderer and Sprite only.
#include <SDL.h>

#include <cstdint>
#include <unordered_map>

#include "engine/core/Math.h"

namespace engine {

class Sprite;

struct SpriteImage {
    SDL_Surface* surface = nullptr;  // RGBA bytes
    SDL_Texture* texture = nullptr;  // made on first draw for the current renderer
    std::uint64_t textureGeneration = 0;
    // The software renderer blends colour-modulated textures very slowly; there each tint in use gets its own
    // pre-multiplied texture instead (keyed by RGBA bytes, dropped when unused for a while).
    struct Tinted {
        SDL_Texture* texture = nullptr;
        int lastFrame = 0;
    };
    std::unordered_map<std::uint32_t, Tinted> tinted;
    std::uint64_t tintedGeneration = 0;
    ~SpriteImage();
    void DropTinted();
};

namespace sdl {
// The renderer being drawn to (null with no display) and its size in pixels.
SDL_Renderer* renderer();
Vector2Int targetSize();
// Grows each time a renderer is created; textures of an older generation died with their renderer.
std::uint64_t generation();
void SetRenderer(SDL_Renderer* r, Vector2Int size);
SDL_Texture* TextureOf(const Sprite& sprite);
// A texture showing the sprite multiplied by `tint`; the caller draws it with no colour or alpha modulation.
SDL_Texture* TintedTextureOf(const Sprite& sprite, SDL_Color tint);
void ForgetImage(SpriteImage* image);
// Screen pixels (bottom-left origin) from a window event's coordinates.
Vector2 WindowToScreen(float x, float y);
Vector2 NormalizedToScreen(float x, float y);  // touch coordinates, 0..1 from the top-left
// Draws one frame into the current target: the render phase's body.
void DrawFrame();
// Every render phase, drawn or not: drawables that sample state at render time (trails).
void TickDrawables();
}  // namespace sdl

}  // namespace engine
