#include "engine/ui/Button.h"

#include <cmath>

#include "engine/base/Time.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Button);

namespace {
constexpr float kPulseSeconds = 0.06f;  // time to reach the pressed scale, and back
}

bool Button::IsInteractable() const { return interactable && CanvasGroup::For(gameObject()).interactable; }

void Button::OnPointerDown(PointerEventData& /*e*/) {
    if (!IsInteractable()) return;
    pressed_ = true;
    hovered_ = true;
}

void Button::OnPointerUp(PointerEventData& /*e*/) { pressed_ = false; }

void Button::OnPointerClick(PointerEventData& /*e*/) {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerEnter(PointerEventData& /*e*/) { hovered_ = true; }
void Button::OnPointerExit(PointerEventData& /*e*/) { hovered_ = false; }

void Button::Update() {
    // Components only ever join the end of an object's list, so while the rect transform found last time lives,
    // it is still the first live one and what GetComponent would find.
    if (!rect_) rect_ = GetComponent<RectTransform>();
    RectTransform* rt = rect_.Get();
    if (!rt) return;
    const float target = isPressed() && IsInteractable() ? pressedScale : 1.f;
    const float speed = std::fabs(1.f - pressedScale) / kPulseSeconds;
    rt->SetPressScale(math::MoveTowards(rt->pressScale(), target, speed * Time::unscaledDeltaTime()));
}

void Button::OnDisable() {
    pressed_ = false;
    hovered_ = false;
    if (auto rt = GetComponent<RectTransform>()) rt->SetPressScale(1);
}

void Button::Reflect(Reflector& r) {
    r.Field("interactable", interactable);
    r.Field("pressedScale", pressedScale);
    onClick.Reflect(r, "onClick");
    if (r.Reading() && (pressedScale <= 0 || pressedScale > 2)) r.Invalid("pressedScale", "must lie in (0, 2]");
}

}  // namespace engine
