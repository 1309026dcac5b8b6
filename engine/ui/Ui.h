#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Canvas;
class GameObject;
class Graphic;
class UiPainter;

struct RaycastResult {
    Ref<GameObject> gameObject;  // the hit graphic's object
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;  // the canvas it sorts in
    Vector2 screenPosition;
};

// The UI as a whole: pointer hits, layout and drawing of every canvas in the loaded scenes. Screen positions are
// pixels with the origin at the bottom left, as Mouse::position reports them.
//
// Each frame, right after the input snapshot, the UI lays out every canvas and sends the pointer's down, up,
// click, enter, exit and drag events to the top-most raycast target under it (see PointerEvents.h). In the render
// phase it draws the canvases after the world.
class Ui {
public:
    // Every raycast target under the point that takes hits, top-most first: canvases by sorting order (highest
    // first), inside a canvas the later sibling over the earlier, children over parents. A graphic is skipped when
    // its object is inactive, it is disabled, a canvas group above it does not block raycasts, a mask above it
    // clips the point away, or its canvas is off.
    static std::vector<RaycastResult> RaycastAll(const Vector2& screenPos);
    // Whether the current pointer (the first touch, else the mouse) is over a raycast target.
    static bool IsPointerOverUi();
    static bool IsPointerOverUi(const Vector2& screenPos);

    // Places the canvases on the screen, arranges layout groups and brings every rect's position up to date.
    static void UpdateLayout();

    // The screen size the canvases fill: the display's, or 540 x 960 when nothing is displayed (pure simulation
    // and tests), or what a test set.
    static Vector2 ScreenSize();
    static void SetScreenSizeOverride(Vector2Int size);  // (0, 0) clears it

    // The centre on the screen of the first active UI element of that name (for scripted input); false when none.
    static bool ScreenPositionOf(std::string_view objectName, Vector2* out);

    // Draws every canvas into the painter (the render phase calls it with the display's painter).
    static void Draw(UiPainter& painter);
    // Replaces the painter used in the render phase (tests record with their own); null restores the display's.
    static void SetPainter(std::shared_ptr<UiPainter> painter);
};

}  // namespace engine
