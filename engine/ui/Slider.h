#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

// A value between minValue and maxValue shown by a fill rect (its anchors span 0..normalized value along the
// direction) and a handle rect (anchored at the normalized value). Presses and drags on it set the value while
// interactable. SetValue clamps (and rounds with wholeNumbers) and raises onValueChanged when the value changes.
class Slider : public Component, public IPointerDownHandler, public IDragHandler {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    UiEvent<float> onValueChanged;

    float value() const;  // clamped to the current range
    // A new end of the range: the value is clamped into it (listeners hear a change) and the visuals follow.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n);
    bool IsInteractable() const;

    // Moves the fill and the handle to the value (done on every change and each frame).
    void UpdateVisuals();

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

    void OnEnable() override;
    void LateUpdate() override { UpdateVisuals(); }
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "Slider"; }

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void SetRange(float lo, float hi);
    void SetFromScreenPoint(const Vector2& screen);
    float value_ = 0;
};

}  // namespace engine
