/*
 * Sizes, places and orders UI canvases. A canvas counts as root when no enabled canvas sits above
 * it, and the scale, placement and sorting code all build on that test, walking the parent chain
 * afresh on each call. PlaceOnScreen turns the scale factor into a transform, then has the rect
 * transform lay itself out. Constructor and destructor keep a shared list of live canvases,
 * enabled or not, for the UI to walk.
 */
#include "engine/ui/Canvas.h"
#include <algorithm>

#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "engine/ui/detail/ReflectStamped.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Canvas).SinglePerObject();

float Canvas::ScaleFor(const Vector2& screen, const Vector2& reference, float match) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
    // Asked many times a frame with the same screen and canvas: the last answer is kept.
    struct Last {
        // Starts at -1, which the guard above keeps out of real queries, so the first call cannot
        // match the empty cache.
        Vector2 screen{-1, -1}, reference{-1, -1};
        float match = 0, scale = 1;
    };
    static Last last;
    if (screen == last.screen && reference == last.reference && match == last.match) return last.scale;
    const float m = math::Clamp01(match);
    // Blending logs gives a geometric mean: screen 1080x2400 on reference 1080x1920 has ratios 1
    // and 1.25, so match 0.5 yields about 1.118.
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    last = {screen, reference, match, std::exp2(math::Lerp(logW, logH, m))};
    return last.scale;
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        const auto c = t->gameObject().GetComponent<Canvas>();
        if (c && c->enabled()) return false;
    }
    return true;
}

Ref<Canvas> Canvas::rootCanvas() const {
    Ref<Canvas> root(const_cast<Canvas*>(this));
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        const auto c = t->gameObject().GetComponent<Canvas>();
        // No early exit: the last enabled canvas found is the outermost one. With none above, the
        // result is this canvas, so it is never empty.
        if (c && c->enabled()) root = c;
    }
    return root;
}

float Canvas::scaleFactor() const {
    // Recurses once only, as the outermost enabled canvas passes the root test.
    if (!isRootCanvas()) return rootCanvas()->scaleFactor();
    return ScaleFor(Ui::ScreenSize(), referenceResolution, matchWidthOrHeight);
}

int Canvas::effectiveSortingOrder() const {
    if (sortsOnItsOwn()) return sortingOrder;
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        const auto c = t->gameObject().GetComponent<Canvas>();
        // Takes the nearest ancestor that sorts on its own; the walk stops at the root at the
        // latest.
        if (c && c->enabled() && c->sortsOnItsOwn()) return c->sortingOrder;
    }
    return sortingOrder;
}

void Canvas::PlaceOnScreen() {
    if (!isRootCanvas()) return;
    Transform& t = transform();
    const float s = scaleFactor();
    Vector3 position{Ui::ScreenSize().x * 0.5f, Ui::ScreenSize().y * 0.5f, t.position().z};
    float worldScale = s;
    if (renderMode == CanvasRenderMode::ScreenSpaceCamera && worldCamera) {
        // Over the camera's view: one canvas unit is s pixels of that many world units each.
        const Vector3 cam = worldCamera->transform().position();
        position = {cam.x, cam.y, t.position().z};
        worldScale = s * worldCamera->unitsPerPixel();
    }
    t.SetPosition(position);
    t.SetRotationZ(0);
    const Vector3 ps = t.parent() ? t.parent()->lossyScale() : Vector3::one();
    // Dividing cancels the parent's scale: world scale 0.5 under a parent scaled by 2 needs local
    // 0.25. A zero parent scale gives 0 instead of infinity.
    auto div = [](float a, float b) { return b == 0 ? 0.f : a / b; };
    t.localScale = {div(worldScale, ps.x), div(worldScale, ps.y), t.localScale.z};
    if (auto rt = GetComponent<RectTransform>()) {
        // The position set above is the centre of the view, so the pivot must be central for the
        // rect to cover it evenly.
        rt->pivot = {0.5f, 0.5f};
        rt->ApplyLayout();
    }
}

namespace {
std::vector<Canvas*>& registry() {
    static std::vector<Canvas*> v;
    return v;
}
}  // namespace

Canvas::Canvas() { registry().push_back(this); }
// std::erase keeps the remaining order, which All() promises. Creating or destroying a canvas
// while looping over that list invalidates the loop's iterators.
Canvas::~Canvas() { std::erase(registry(), this); }
const std::vector<Canvas*>& Canvas::All() { return registry(); }

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::Reflect(Reflector& r) {
    using ui_detail::ReflectStamped;
    if (r.Reading()) MarkChanged();  // the camera read is set later, unstamped
    ReflectStamped(r, "renderMode", renderMode);
    r.Field("worldCamera", worldCamera.reflected());
    r.Field("sortingOrder", sortingOrder);
    ReflectStamped(r, "overrideSorting", overrideSorting);
    ReflectStamped(r, "referenceResolution", referenceResolution);
    ReflectStamped(r, "matchWidthOrHeight", matchWidthOrHeight);
}

}  // namespace engine
