#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/Scripts/UI/IOverlayUI.h"

namespace engine {
class CanvasGroup;
class Image;
class RectTransform;
}  // namespace engine

// Base of every popup: one animated way to open and close (SetView), on unscaled time, with an optional dimming
// backdrop, a panel that scales in and out, and a canvas group that makes the popup visible and clickable or not.
// The popup's object itself stays active; a closed popup is an invisible canvas group that lets input through.
class PopupBase : public engine::Component, public IOverlayUI {
public:
    // Opens (flag true) or closes the popup; returns at once while the animation runs on. A second call runs its
    // own sequence beside the first.
    void SetView(bool flag, float darkBgTransitionTime, float bgScaleTime, float darkBgOpacity);

    void OnUIEnabled() final;
    void OnUIDisabled() final;

    void Reflect(engine::Reflector& r) override;

    // settings (content)
    engine::Ref<engine::Image> darkBg;  // optional
    engine::Ref<engine::RectTransform> bg;
    engine::Ref<engine::CanvasGroup> canvasGroup;

protected:
    virtual void OnPopupEnabled() {}   // the open animation has ended
    virtual void OnPopupDisabled() {}  // the close animation has ended, just before the canvas group goes off

private:
    void SetCanvasGroup(bool flag);
    void ScaleIn(float bgScaleTime);
    void FinishClosing();
};
