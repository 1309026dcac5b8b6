#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

// A pressable control. onClick runs when a press is released over the button (the content's binding first,
// then the listeners added from code). While held with the pointer over it, the button shrinks a little (a
// drawing-only press scale, so scale tweens on its transform are untouched).
class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
public:
    bool interactable = true;
    float pressedScale = 0.94f;  // 1 turns the pulse off
    UiEvent<> onClick;

    // Its own flag and every canvas group above it.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_ && hovered_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

    void Update() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "Button"; }

private:
    bool pressed_ = false;
    bool hovered_ = false;
    Ref<RectTransform> rect_;  // the object's rect transform, looked up again once it is gone
};

}  // namespace engine
