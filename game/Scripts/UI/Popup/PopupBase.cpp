/*
 * Opens and closes a popup as a chain of tweens, each started by the completion of the one before.
 * Opening fades the backdrop in, then scales the panel up; closing runs the two in reverse.
 * Without a backdrop the chain goes straight on to its next part. UiManager is told at the start
 * of either chain, and derived classes are told at the end through the two virtual hooks.
 */
#include "game/Scripts/UI/Popup/PopupBase.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "game/Scripts/UI/UiManager.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(PopupBase);

void PopupBase::SetView(bool flag, float darkBgTransitionTime, float bgScaleTime, float darkBgOpacity) {
    const Ref<PopupBase> self(this);
    if (flag) {
        OnUIEnabled();
        // Backdrop and panel are put in their hidden state before the group becomes visible, or
        // they would show for a moment as they last stood.
        if (darkBg) darkBg->SetAlpha(0);
        bg->transform().localScale = {0, 0, 0};
        SetCanvasGroup(true);
        if (darkBg) {
            // With times of 0.2 and 0.3 s, OnPopupEnabled comes about 0.5 s after the call.
            engine::UiTweens::Fade(*darkBg, darkBgOpacity, darkBgTransitionTime)
                .SetUnscaled()
                .OnComplete([self, bgScaleTime] {
                    if (self) self->ScaleIn(bgScaleTime);
                });
        } else {
            ScaleIn(bgScaleTime);
        }
        return;
    }
    OnUIDisabled();
    engine::Tweens::Scale(bg->transform(), engine::Vector3{0, 0, 0}, bgScaleTime)
        .SetEase(engine::Ease::InQuint)
        .SetUnscaled()
        .OnComplete([self, darkBgTransitionTime] {
            // The popup may be destroyed while its tweens run, for instance by a scene change.
            if (!self) return;
            if (self->darkBg) {
                engine::UiTweens::Fade(*self->darkBg, 0, darkBgTransitionTime).SetUnscaled().OnComplete([self] {
                    if (self) self->FinishClosing();
                });
            } else {
                self->FinishClosing();
            }
        });
}

void PopupBase::ScaleIn(float bgScaleTime) {
    const Ref<PopupBase> self(this);
    engine::Tweens::Scale(bg->transform(), engine::Vector3{1, 1, 1}, bgScaleTime)
        .SetEase(engine::Ease::OutQuint)
        .SetUnscaled()
        .OnComplete([self] {
            if (self) self->OnPopupEnabled();
        });
}

void PopupBase::FinishClosing() {
    OnPopupDisabled();
    SetCanvasGroup(false);
}

void PopupBase::SetCanvasGroup(bool flag) {
    engine::CanvasGroup& group = *canvasGroup;
    group.alpha = flag ? 1.f : 0.f;
    group.interactable = flag;
    group.blocksRaycasts = flag;
}

void PopupBase::OnUIEnabled() { UiManager::GetInstance()->OnOverlayUiEnabled(Ref<IOverlayUI>(this)); }

void PopupBase::OnUIDisabled() { UiManager::GetInstance()->OnOverlayUiDisabled(Ref<IOverlayUI>(this)); }

void PopupBase::Reflect(engine::Reflector& r) {
    r.Field("darkBg", darkBg);
    r.Field("bg", bg);
    r.Field("canvasGroup", canvasGroup);
}
