#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace engine {

class Camera;
class RectTransform;

enum class CanvasRenderMode {
    ScreenSpaceOverlay = 0,  // world positions of its elements are screen pixels (origin bottom-left)
    ScreenSpaceCamera = 1,   // laid over the camera's view: world positions are the camera's world units
};

// The root of a UI tree. A root canvas fills the screen: its rect is the screen size divided by the scale factor,
// which maps the reference resolution onto the screen (matchWidthOrHeight 0 matches the width, 1 the height,
// values between blend them in log space; the default matches the width, so a taller phone gets more room above
// and below and a row of cards always fits across). Canvases draw after the world, by sortingOrder (lower
// first, ties in scene order); a nested canvas draws inside its parent's tree unless it sets overrideSorting.
class Canvas : public Component {
public:
    // Stamped (a change gives the canvas a new changeStamp()), but for sortingOrder.
    Stamped<CanvasRenderMode> renderMode{this, CanvasRenderMode::ScreenSpaceOverlay};
    Stamped<Ref<Camera>> worldCamera{this};  // for ScreenSpaceCamera; without one the canvas behaves as an overlay
    int sortingOrder = 0;
    Stamped<bool> overrideSorting{this, false};
    Stamped<Vector2> referenceResolution{this, {1080, 1920}};
    Stamped<float> matchWidthOrHeight{this, 0};

    // Screen pixels per canvas unit (of the root canvas for a nested one).
    float scaleFactor() const;
    bool isRootCanvas() const;
    Ref<Canvas> rootCanvas() const;
    // Draws in its own place in the canvas order: a root canvas, or a nested one with overrideSorting.
    bool sortsOnItsOwn() const { return isRootCanvas() || overrideSorting; }
    int effectiveSortingOrder() const;

    static float ScaleFor(const Vector2& screen, const Vector2& reference, float match);

    // Places a root canvas over the screen (its transform and rect); the UI calls it every frame.
    void PlaceOnScreen();

    // Every live canvas, in creation order: the UI walks these instead of the whole scene each frame.
    static const std::vector<Canvas*>& All();

    Canvas();
    ~Canvas() override;
    void Awake() override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "Canvas"; }
};

}  // namespace engine
