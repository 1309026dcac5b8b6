#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace engine {

class RectTransform;

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    void Reflect(Reflector& r);
};

// Lays its active children out in a row, left to right (right to left with reverseArrangement), inside its
// rectangle less the padding. With childForceExpandWidth each child gets an equal slot of the free width, else a
// slot of its own width; childControlWidth sets a child's width to its slot (otherwise the child keeps its width
// and sits in the slot by childAlignment). Heights likewise with childControlHeight / childForceExpandHeight. When
// the slots do not fill the row, childAlignment places the row. Children get anchors at the top left. The UI
// arranges every group each frame before hits and drawing; LayoutRebuilder does it at once.
class HorizontalLayoutGroup : public Component {
public:
    // All stamped: a change gives the group a new changeStamp().
    Stamped<RectOffset> padding{this};
    Stamped<float> spacing{this, 0};
    Stamped<TextAnchor> childAlignment{this, TextAnchor::UpperLeft};
    Stamped<bool> reverseArrangement{this, false};
    Stamped<bool> childControlWidth{this, false};
    Stamped<bool> childControlHeight{this, false};
    Stamped<bool> childForceExpandWidth{this, true};
    Stamped<bool> childForceExpandHeight{this, true};

    void SetLayoutHorizontal();  // arranges the children now
    // The same, for the UI's layout walk, which knows this element's rect already (it must have a rect
    // transform and lie inside a canvas).
    void SetLayoutHorizontalWithin(const Rect& ownRect);

    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "HorizontalLayoutGroup"; }

private:
    void Arrange(const Rect* ownRect);
};

}  // namespace engine
