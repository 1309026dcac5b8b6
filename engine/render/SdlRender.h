#pragma once
// The SDL side of the render module: shared by Display, Renderer and Sprite only.
#include <SDL.h>

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Sprite;

struct SpriteImage {
    SDL_Surface* surface = nullptr;  // RGBA bytes
    SDL_Texture* texture = nullptr;  // made on first draw for the current renderer
    std::uint64_t textureGeneration = 0;
    ~SpriteImage();
};

namespace sdl {
// The renderer being drawn to (null with no display) and its size in pixels.
SDL_Renderer* renderer();
Vector2Int targetSize();
// Grows each time a renderer is created; textures of an older generation died with their renderer.
std::uint64_t generation();
void SetRenderer(SDL_Renderer* r, Vector2Int size);
SDL_Texture* TextureOf(const Sprite& sprite);
// Screen pixels (bottom-left origin) from a window event's coordinates.
Vector2 WindowToScreen(float x, float y);
Vector2 NormalizedToScreen(float x, float y);  // touch coordinates, 0..1 from the top-left
// Draws one frame into the current target: the render phase's body.
void DrawFrame();
}  // namespace sdl

}  // namespace engine
