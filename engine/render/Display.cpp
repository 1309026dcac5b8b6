#include "engine/render/Display.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Systems.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/detail/SdlRender.h"

namespace engine {
namespace {

struct DisplayState {
    Display::Mode mode = Display::Mode::None;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // offscreen target
    SDL_Texture* target = nullptr;   // window mode: the frame is drawn here, then copied to the window
    Vector2Int targetSize;
    Vector2Int nominal{540, 960};
    bool gizmos = false;
    bool videoStarted = false;
    bool frameDrawn = false;
    int drawnFrame = -1;  // Time::frameCount of the last drawn frame
    bool offscreenEveryFrame = false;
};
DisplayState& D() {
    static DisplayState d;
    return d;
}

std::string Err(const std::string& what) { return what + ": " + SDL_GetError(); }

// The display owns the window: it tells input how window coordinates land on the screen, and places the objects
// a script names that no other resolver claims through the main camera.
[[maybe_unused]] const bool inputHooks = [] {
    Input::SetScreenMapping({&sdl::WindowToScreen, &sdl::NormalizedToScreen});
    Input::SetFallbackPositionResolver([](const GameObject& go) -> std::optional<Vector2> {
        Ref<Camera> cam = Camera::main();
        if (!cam) return std::nullopt;
        const Vector3 sp = cam->WorldToScreenPoint(go.transform().position());
        return Vector2{sp.x, sp.y};
    });
    return true;
}();

// Physical pixels, which on a high-DPI screen can exceed the window's size in points. Gives 0 x 0
// without a renderer.
Vector2Int DrawableSize() {
    int w = 0, h = 0;
    if (D().renderer) SDL_GetRendererOutputSize(D().renderer, &w, &h);
    return {w, h};
}

// Window mode draws into a texture of the drawable's size, so a screenshot can read the frame after it was shown.
bool EnsureWindowTarget() {
    DisplayState& d = D();
    const Vector2Int size = DrawableSize();
    if (size.x <= 0 || size.y <= 0) return false;
    // Checked at each window draw, so a resize gets a new texture with the next frame and an
    // unchanged size costs nothing.
    if (d.target && size == d.targetSize) return true;
    if (d.target) SDL_DestroyTexture(d.target);
    d.target = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, size.x, size.y);
    d.targetSize = size;
    // With target null, the next call tries again although targetSize already matches.
    if (!d.target) {
        Log::Error(Err("display: cannot create the frame texture"));
        return false;
    }
    // The drawing code needs the new size as well, so it is told whenever the texture is replaced.
    sdl::SetRenderer(d.renderer, size);
    return true;
}

void DrawNow() {
    DisplayState& d = D();
    if (d.mode == Display::Mode::None || !d.renderer) return;
    if (d.mode == Display::Mode::Window) {
        if (!EnsureWindowTarget()) return;
        // Present leaves the window as the render target, so the texture has to be selected again
        // for each frame.
        SDL_SetRenderTarget(d.renderer, d.target);
    }
    sdl::DrawFrame();
    // These two let SaveScreenshot tell whether the target already holds the current frame.
    d.frameDrawn = true;
    d.drawnFrame = Time::frameCount();
}

class RenderSystem : public EngineSystem {
public:
    RenderSystem() : EngineSystem(1000) {}
    void Render() override {
        // Comes before the early return, so drawables are ticked in offscreen frames that are not
        // drawn too.
        sdl::TickDrawables();
        DisplayState& d = D();
        // Offscreen frames nobody looks at are not drawn: a screenshot draws its frame when it is taken.
        if (d.mode == Display::Mode::Offscreen && !d.offscreenEveryFrame) return;
        DrawNow();
    }
};
RenderSystem renderSystem;

}  // namespace

bool Display::OpenWindow(int width, int height, const std::string& title, std::string* error) {
    Close();
    DisplayState& d = D();
    // Mouse and touch stay apart: no touch events made up from the mouse, no mouse events from touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // SDL reads this hint when a texture is created, so it has to be set before the frame texture
    // is made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
#if defined(__linux__)
    // No X11 or Wayland display named and no driver asked for: say so at once (probing would print noise).
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
        if (error) *error = "DISPLAY and WAYLAND_DISPLAY are not set";
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = Err("cannot start SDL video");
        return false;
    }
    // Set as soon as the start succeeds, so that Close on the failure paths below also shuts the
    // subsystems down.
    d.videoStarted = true;
    // With no display SDL falls back to its offscreen or dummy driver: that is no window anyone can see.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver.empty()) {
        if (error) *error = "SDL found only its \"" + driver + "\" video driver";
        Close();
        return false;
    }
    d.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!d.window) {
        // The message is built before Close, whose SDL calls could replace the last error.
        if (error) *error = Err("cannot open a window");
        Close();
        return false;
    }
    d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // Without an accelerated renderer that can draw to textures, the slower software one still
    // gives a picture.
    if (!d.renderer) d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
    if (!d.renderer) {
        if (error) *error = Err("cannot create a renderer");
        Close();
        return false;
    }
    d.mode = Mode::Window;
    if (!EnsureWindowTarget()) {
        if (error) *error = Err("cannot create the frame texture");
        Close();
        return false;
    }
    return true;
}

bool Display::OpenOffscreen(int width, int height, std::string* error) {
    Close();
    DisplayState& d = D();
    if (width <= 0 || height <= 0) {
        if (error) *error = "offscreen size must be positive";
        return false;
    }
    d.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!d.surface) {
        if (error) *error = Err("cannot create the offscreen surface");
        return false;
    }
    // The renderer draws into the surface but does not own it, so Close frees both.
    d.renderer = SDL_CreateSoftwareRenderer(d.surface);
    if (!d.renderer) {
        if (error) *error = Err("cannot create the offscreen renderer");
        Close();
        return false;
    }
    d.mode = Mode::Offscreen;
    // No texture exists in this mode; targetSize holds the surface's fixed size, which ScreenSize
    // returns.
    d.targetSize = {width, height};
    sdl::SetRenderer(d.renderer, d.targetSize);
    return true;
}

void Display::Close() {
    DisplayState& d = D();
    // Detaches the drawing code while the renderer still exists.
    sdl::SetRenderer(nullptr, {});
    // The texture goes before its renderer, because destroying a renderer also frees its textures;
    // the window and surface it draws to go after it, and the video subsystem last.
    if (d.target) SDL_DestroyTexture(d.target);
    if (d.renderer) SDL_DestroyRenderer(d.renderer);
    if (d.window) SDL_DestroyWindow(d.window);
    if (d.surface) SDL_FreeSurface(d.surface);
    if (d.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Nulling the pointers makes a second Close harmless. The nominal size, the gizmo switch and
    // offscreenEveryFrame are settings and survive.
    d.target = nullptr;
    d.renderer = nullptr;
    d.window = nullptr;
    d.surface = nullptr;
    d.videoStarted = false;
    d.frameDrawn = false;
    d.drawnFrame = -1;
    d.targetSize = {};
    d.mode = Mode::None;
}

Display::Mode Display::mode() { return D().mode; }

bool Display::PumpEvents() {
    // Without a window nothing can ask to quit, so the answer is to go on.
    if (D().mode != Mode::Window) return true;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        // The queue is drained even after a quit event, and input sees each event, including the
        // quit itself.
        Input::FeedSdlEvent(&e);
    }
    return open;
}

void Display::Present() {
    DisplayState& d = D();
    if (d.mode != Mode::Window || !d.renderer) return;
    // Null selects the window itself as the target.
    SDL_SetRenderTarget(d.renderer, nullptr);
    // Before the first drawn frame the texture holds no picture, so it is not copied.
    if (d.target && d.frameDrawn) SDL_RenderCopy(d.renderer, d.target, nullptr, nullptr);
    SDL_RenderPresent(d.renderer);
}

bool Display::SaveScreenshot(const std::string& path, std::string* error) {
    DisplayState& d = D();
    if (d.mode == Mode::None || !d.renderer) {
        if (error) *error = "no display to take a screenshot of";
        return false;
    }
    if (d.drawnFrame != Time::frameCount() || !d.frameDrawn) DrawNow();
    SDL_Surface* shot = nullptr;
    bool owned = false;
    if (d.mode == Mode::Offscreen) {
        shot = d.surface;
    } else {
        const Vector2Int s = d.targetSize;
        shot = SDL_CreateRGBSurfaceWithFormat(0, s.x, s.y, 32, SDL_PIXELFORMAT_RGBA32);
        owned = true;
        SDL_SetRenderTarget(d.renderer, d.target);
        if (!shot ||
            SDL_RenderReadPixels(d.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) != 0) {
            if (error) *error = Err("cannot read the frame");
            if (shot) SDL_FreeSurface(shot);
            return false;
        }
    }
    const bool ok = IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok && error) *error = path + ": cannot write PNG (" + IMG_GetError() + ")";
    if (owned) SDL_FreeSurface(shot);
    return ok;
}

Vector2Int Display::ScreenSize() {
    const DisplayState& d = D();
    if (d.mode == Mode::Offscreen) return d.targetSize;
    if (d.mode == Mode::Window) {
        const Vector2Int s = DrawableSize();
        // A window that reports no drawable area falls through to the nominal size, so callers
        // still get a positive size.
        if (s.x > 0 && s.y > 0) return s;
    }
    return d.nominal;
}

void Display::SetNominalSize(int width, int height) {
    if (width > 0 && height > 0) D().nominal = {width, height};
}

void Display::SetOffscreenEveryFrame(bool on) { D().offscreenEveryFrame = on; }

void Display::SetGizmos(bool on) { D().gizmos = on; }
bool Display::gizmos() { return D().gizmos; }

namespace sdl {
// Turns window points with the origin at the top-left into pixels with the origin at the
// bottom-left. In a 270 x 480 window with a 540 x 960 drawable, (10, 20) becomes (20, 920).
Vector2 WindowToScreen(float x, float y) {
    const DisplayState& d = D();
    const Vector2Int draw = Display::ScreenSize();
    int ww = draw.x, wh = draw.y;
    if (d.window) SDL_GetWindowSize(d.window, &ww, &wh);
    const float sx = ww > 0 ? static_cast<float>(draw.x) / ww : 1.f;
    const float sy = wh > 0 ? static_cast<float>(draw.y) / wh : 1.f;
    return {x * sx, static_cast<float>(draw.y) - y * sy};
}
// Takes fractions of the screen measured from the top-left: (0.25, 0.25) on 540 x 960 gives (135,
// 720).
Vector2 NormalizedToScreen(float x, float y) {
    const Vector2Int draw = Display::ScreenSize();
    return {x * draw.x, (1.f - y) * draw.y};
}
}  // namespace sdl

}  // namespace engine
