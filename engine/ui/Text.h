#pragma once
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

// Where content sits in a rectangle: text alignment and a layout group's child alignment.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// A line or block of text in the element's rectangle, in the project font. fontSize is in canvas units (pixels of
// the 1080 x 1920 reference); lines wrap at the rectangle's width unless wrap is off. Outline and shadow make it
// readable over busy art.
class Text : public Graphic {
public:
    std::string text;
    int fontSize = 48;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    bool wrap = true;
    float lineSpacing = 1;
    bool outline = false;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 3;  // canvas units
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.5f};
    Vector2 shadowOffset{4, -4};  // canvas units

    Text() { raycastTarget = false; }

    void Draw(UiPainter& painter, const UiDrawContext& ctx) override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "Text"; }
};

}  // namespace engine
