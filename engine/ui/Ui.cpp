/*
 * Drives the UI through each frame: BeginFrame sorts the canvases, lays them out and then steps
 * the pointer, and drawing happens later in the overlay pass or in Render. The static UiSystem
 * hooks this into the engine, while the Ui functions give other code the same hit tests, layout
 * and drawing on demand. Two file-level overrides, for screen size and painter, change what those
 * functions use.
 */
#include "engine/ui/Ui.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "engine/base/Guard.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Systems.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/detail/CanvasTree.h"
#include "engine/ui/detail/PointerDispatch.h"
#include "engine/ui/detail/RendererPainter.h"
#include "engine/ui/detail/UiGeometry.h"
#include "engine/ui/detail/UiHits.h"
#include "engine/ui/detail/UiLayout.h"

namespace engine {

using namespace ui_detail;

namespace {

Vector2Int screenOverride{0, 0};
std::shared_ptr<UiPainter> painterOverride;

class UiSystem : public EngineSystem {
public:
    // After the input snapshot (the input module runs first), before the game's Start and Update.
    UiSystem() : EngineSystem(50) {
        // The UI draws after the world, in the display's overlay pass; script events may name UI elements.
        Renderer::AddOverlay(100, [] {
            // With an override set, Render does the drawing, so this pass steps aside and the UI
            // is not drawn twice.
            if (painterOverride) return;
            RendererPainter painter;
            Ui::Draw(painter);
        });
        Input::AddPositionResolver([](const GameObject& go) -> std::optional<Vector2> {
            const auto rt = go.GetComponent<RectTransform>();
            // Objects without a rect or outside a canvas get no answer here.
            if (!rt || !rt->canvas()) return std::nullopt;
            // The centre is only right once the layout is up to date.
            Ui::UpdateLayout();
            return rt->ScreenCenter();
        });
    }
    void Reset() override { ResetPointer(); }
    // Laying out moves no canvas in the drawing order, so both steps go by one sorting of the canvases.
    void BeginFrame() override {
        // Stays false if the layout step fails, which tells the pointer step that positions may be
        // stale.
        bool laidOut = false;
        // Cleared outside the guard, so a failed sort cannot leave last frame's canvas pointers in
        // the list.
        sorted_.clear();
        Guarded("ui layout", [&] {
            SortCanvasesInto(sorted_);
            UpdateLayoutOf(sorted_);
            laidOut = true;
        });
        Guarded("ui pointer", [&] { StepPointer(sorted_, laidOut); });
    }
    // A painter set by a test draws here, with or without a display.
    void Render() override {
        if (painterOverride) Guarded("ui draw", [] { Ui::Draw(*painterOverride); });
    }

private:
    // Kept from frame to frame: no allocation per frame.
    std::vector<Canvas*> sorted_;
};
// Constructing this static object is what registers the overlay and the position resolver.
UiSystem uiSystem;

}  // namespace

std::vector<RaycastResult> Ui::RaycastAll(const Vector2& screenPos) {
    std::vector<RaycastResult> out;
    for (const Hit& h : HitsAt(screenPos)) out.push_back(h.result);
    return out;
}

bool Ui::IsPointerOverUi(const Vector2& screenPos) { return !HitsAt(screenPos).empty(); }

bool Ui::IsPointerOverUi() {
    // A touch takes precedence over the mouse.
    if (Touchscreen::hasTouch()) return IsPointerOverUi(Touchscreen::primaryTouch().position);
    return IsPointerOverUi(Mouse::position());
}

void Ui::UpdateLayout() { UpdateLayoutOf(SortedCanvases()); }

Vector2 Ui::ScreenSize() {
    // Both sides must be positive for the override to count, which is why (0, 0) clears it.
    if (screenOverride.x > 0 && screenOverride.y > 0)
        return {static_cast<float>(screenOverride.x), static_cast<float>(screenOverride.y)};
    const Vector2Int s = Display::ScreenSize();
    if (s.x > 0 && s.y > 0) return {static_cast<float>(s.x), static_cast<float>(s.y)};
    return {540, 960};
}

void Ui::SetScreenSizeOverride(Vector2Int size) { screenOverride = size; }

bool Ui::ScreenPositionOf(std::string_view objectName, Vector2* out) {
    const auto p = Input::ScreenPositionOf(std::string(objectName));
    // On failure *out is left untouched.
    if (!p) return false;
    *out = *p;
    return true;
}

void Ui::Draw(UiPainter& painter) {
    // Lays out again, so changes made since BeginFrame are drawn in their new places.
    UpdateLayout();
    // Canvases come lowest sorting order first, so later ones paint over earlier ones.
    for (Canvas* canvas : SortedCanvases()) {
        Walk(
            canvas->transform(), StartState(*canvas), true, nullptr,
            [&](Graphic& g, RectTransform&, const Rect& r, const WalkState& s) {
                if (s.alpha <= 0.001f) return;
                UiDrawContext ctx;
                // The matrix maps canvas-space points to screen pixels, so the centre is
                // transformed as a point and the size only by the scale.
                ctx.center = s.matrix.Apply({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
                const Vector2 scale = s.matrix.ScaleXY();
                ctx.size = {r.width * scale.x, r.height * scale.y};
                ctx.rotation = s.matrix.RotationDegrees();
                ctx.alpha = s.alpha;
                // The smaller scale keeps text and borders from outgrowing the tighter axis: a 200
                // x 100 rect at scale (0.5, 0.25) becomes 100 x 25 pixels with 0.25 pixels per
                // unit.
                ctx.pixelsPerUnit = std::min(scale.x, scale.y);
                if (ctx.size.x <= 0 || ctx.size.y <= 0) return;
                // Guarded for each graphic, so one that fails does not stop the rest.
                Guarded(g, "Draw", [&] { g.Draw(painter, ctx); });
            },
            [&](const Rect& clip) { painter.PushClip(clip); }, [&] { painter.PopClip(); });
    }
}

void Ui::SetPainter(std::shared_ptr<UiPainter> painter) { painterOverride = std::move(painter); }

}  // namespace engine
