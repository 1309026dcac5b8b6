/*
 * Keeps a registry of live drawables and runs the render phase's two passes over it. Construction
 * and destruction maintain the registry; TickDrawables calls those that asked for a tick, and
 * DrawWorldPass clears the target, then draws active components in sorted order. Both passes work
 * from a snapshot and look pointers up again before use, because component code may create or
 * destroy drawables midway.
 */
#include "engine/render/WorldDrawable.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/detail/GizmoLines.h"
#include "engine/render/detail/SdlRender.h"

namespace engine {
namespace {
std::unordered_set<WorldDrawable*>& drawables() {
    static auto* s = new std::unordered_set<WorldDrawable*>;  // outlives components destroyed at exit
    return *s;
}
std::unordered_set<WorldDrawable*>& tickers() {
    static auto* s = new std::unordered_set<WorldDrawable*>;
    return *s;
}
// The registry is an unordered set, so creation order has to be recorded separately to break ties.
std::uint64_t nextSequence = 0;
}  // namespace

// Stores just the pointer; the cast to Component waits for the passes, since the derived object is
// not yet built here.
WorldDrawable::WorldDrawable() : sequence_(++nextSequence) { drawables().insert(this); }
WorldDrawable::~WorldDrawable() {
    drawables().erase(this);
    tickers().erase(this);
}
void WorldDrawable::WantRenderTick() { tickers().insert(this); }

void sdl::TickDrawables() {
    static std::vector<WorldDrawable*> active;  // reused each frame
    // Copied out first, as a tick that adds or removes a ticker could invalidate an iterator over
    // the set.
    active.clear();
    for (WorldDrawable* d : tickers()) {
        auto* c = FastCast<Component>(d);
        if (c && c->IsAlive() && c->isActiveAndEnabled()) active.push_back(d);
    }
    // The lookup compares the pointer without dereferencing it, so an entry destroyed by an
    // earlier tick is skipped.
    for (WorldDrawable* d : active)
        if (tickers().count(d)) Guarded(*FastCast<Component>(d), "render", [&] { d->RenderTick(); });
}

namespace detail {
void DrawWorldPass() {
    SDL_Renderer* r = sdl::renderer();
    Ref<Camera> cam = Camera::main();
    Color bg = cam ? cam->backgroundColor : Color{0.12f, 0.13f, 0.17f, 1};
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(math::Clamp01(v) * 255.f)); };
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, byte(bg.r), byte(bg.g), byte(bg.b), 255);
    SDL_RenderClear(r);
    // The background is already cleared, so without a camera the frame is a plain colour, with no
    // gizmos either.
    if (!cam) return;

    struct Item {
        int order;
        std::uint64_t seq;
        WorldDrawable* d;
        Component* c;
    };
    std::vector<Item> items;
    items.reserve(drawables().size());
    for (WorldDrawable* d : drawables()) {
        auto* c = FastCast<Component>(d);
        if (!c || !c->IsAlive() || !c->isActiveAndEnabled()) continue;
        items.push_back({d->drawSortingOrder(), d->drawSequence(), d, c});
    }
    // Sequence numbers are unique, so an unstable sort still gives one fixed order: sprites at
    // order 0 with sequences 7 and 3 draw as 3, 7, and a trail at order 40 follows.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.order != b.order ? a.order < b.order : a.seq < b.seq; });
    const Camera& camera = *cam;
    // Drawables created during this loop are not in items and wait for the next frame. The
    // registry lookup must come before the component pointer is touched, since that pointer
    // dangles once the object is gone.
    for (const Item& it : items) {
        // An earlier draw may have destroyed objects (it should not, but stay safe).
        if (drawables().count(it.d) == 0 || !it.c->IsAlive()) continue;
        Guarded(*it.c, "render", [&] { it.d->DrawWorld(camera); });
    }

    // Drawn last so the lines lie over the world; collection is open only between Begin and End.
    if (Display::gizmos()) {
        GizmoLines::Begin();
        World::DrawGizmos();
        GizmoLines::End(camera);
    }
}
}  // namespace detail

}  // namespace engine
