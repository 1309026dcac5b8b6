#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform;
class UiPainter;
struct UiDrawContext;

// Base of everything the UI draws in an element's rectangle (Image, Text). A graphic with raycastTarget is what
// pointer hits find; it needs a RectTransform on its object (without one it is neither drawn nor hit).
class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    Stamped<bool> raycastTarget{this, true};  // stamped

    Ref<RectTransform> rectTransform() const;
    void SetAlpha(float a) { color.a = a; }

    // Draws into the painter; the context gives the element's place on the screen and the inherited alpha.
    virtual void Draw(UiPainter& painter, const UiDrawContext& ctx) = 0;
    // A hit inside the rectangle (local point relative to the pivot, canvas units) counts unless overridden.
    virtual bool HitsLocalPoint(const Vector2& local) const;

protected:
    void ReflectGraphic(Reflector& r);
};

}  // namespace engine
