/*
 * Holds a number in a range and keeps two rects showing it. Setters and pointer input all end in
 * Clamp, then UpdateVisuals, then the change event, so listeners see a slider that is already up
 * to date. Pointer input travels from screen pixels to a 0..1 fraction to a value.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/detail/UiGeometry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Slider);

// Orders the two ends first because std::clamp needs lo <= hi, so a reversed range still works.
// NaN would pass through std::clamp, so it becomes the lower end.
float Slider::Clamp(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

// Clamps on reading too, since the range fields are public and can change without going through
// SetRange.
float Slider::value() const { return Clamp(value_); }

void Slider::Set(float v, bool notify) {
    const float before = value();
    value_ = Clamp(v);
    UpdateVisuals();
    // Compares stored results, not requests: with wholeNumbers at 3, setting 3.4 rounds to 3 and
    // raises nothing.
    if (notify && value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }

// Stores both ends before clamping once, so there is at most one event: value 8 in 0..10 with a
// new maximum of 5 becomes 5.
void Slider::SetRange(float lo, float hi) {
    const float before = value();
    minValue = lo;
    maxValue = hi;
    value_ = Clamp(value_);
    UpdateVisuals();
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) { SetRange(v, maxValue); }
void Slider::SetMaxValue(float v) { SetRange(minValue, v); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
    const float range = maxValue - minValue;
    // An empty range would divide by zero; it shows as the start.
    if (std::fabs(range) < 1e-6f) return 0;
    return math::Clamp01((value() - minValue) / range);
}

void Slider::SetNormalizedValue(float n) { SetValue(math::Lerp(minValue, maxValue, math::Clamp01(n))); }

bool Slider::IsInteractable() const { return interactable && CanvasGroup::For(gameObject()).interactable; }

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    // Only anchors are written. At n = 0.25, RightToLeft fills x from 0.75 to 1 and puts the
    // handle at 0.75.
    if (fillRect) {
        Vector2 mn{0, 0}, mx{1, 1};
        if (horizontal) {
            if (reversed)
                mn.x = 1 - n;
            else
                mx.x = n;
        } else {
            if (reversed)
                mn.y = 1 - n;
            else
                mx.y = n;
        }
        fillRect->anchorMin = mn;
        fillRect->anchorMax = mx;
    }
    if (handleRect) {
        const float at = reversed ? 1 - n : n;
        if (horizontal) {
            handleRect->anchorMin = {at, 0};
            handleRect->anchorMax = {at, 1};
        } else {
            handleRect->anchorMin = {0, at};
            handleRect->anchorMax = {1, at};
        }
    }
}

void Slider::SetFromScreenPoint(const Vector2& screen) {
    // Measures against the fill's parent, because the fill itself resizes with the value.
    Ref<RectTransform> area = fillRect ? fillRect->parentRect() : Ref<RectTransform>();
    if (!area) area = GetComponent<RectTransform>();
    if (!area) return;
    UiAffine inv;
    if (!UiScreenMatrix(area->transform()).Invert(&inv)) return;
    const Vector2 local = inv.Apply(screen);
    const Rect r = area->rect();
    const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const float extent = horizontal ? r.width : r.height;
    if (extent <= 0) return;
    // With r.x = -100, width 200 and local.x = 50, n is 150 / 200 = 0.75.
    float n = horizontal ? (local.x - r.x) / r.width : (local.y - r.y) / r.height;
    if (reversed) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (IsInteractable()) SetFromScreenPoint(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    // Checked on each event, so a slider that stops being interactable during a drag stops
    // following.
    if (IsInteractable()) SetFromScreenPoint(e.position);
}

void Slider::OnEnable() { UpdateVisuals(); }

void Slider::Reflect(Reflector& r) {
    r.Field("fillRect", fillRect);
    r.Field("handleRect", handleRect);
    r.Field("direction", direction);
    r.Field("minValue", minValue);
    r.Field("maxValue", maxValue);
    r.Field("wholeNumbers", wholeNumbers);
    r.Field("value", value_);
    r.Field("interactable", interactable);
    onValueChanged.Reflect(r, "onValueChanged");
    if (r.Reading()) {
        if (minValue > maxValue) r.Invalid("minValue", "must not exceed maxValue");
        // Runs after the fields are read because Clamp depends on the range and wholeNumbers; no
        // event is raised.
        value_ = Clamp(value_);
    }
}

}  // namespace engine
