/*
 * Shows one toast at a time on a single panel: it slides up, stays for the given time and is
 * hidden. A new call takes the panel over from the toast before it.
 */
#include "game/Scripts/UI/ToastMessageManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(ToastMessageManager);

namespace {
constexpr const char* kToastTweenId = "toast";
}

void ToastMessageManager::Awake() {
    if (instance && !instance.IsSameAs(Ref<ToastMessageManager>(this))) {
        engine::Destroy(gameObject());
        // Leaving here keeps a duplicate from replacing the instance or being kept across scene
        // loads.
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

void ToastMessageManager::ShowToastMessage(const std::string& message, float duration) {
    // Left running, the old slide would move the same panel and start a hide with the old
    // duration.
    engine::Tweens::Kill(kToastTweenId);
    // The hide still pending from an earlier toast would otherwise cut this one short during its slide.
    CancelInvoke();
    toastMessageText->text = message;
    engine::RectTransform& holder = *holderRect;
    holder.gameObject().SetActive(true);
    holder.SetAnchoredPosition({0, -450});
    Ref<ToastMessageManager> self(this);
    // The stay is counted from arrival: a duration of 2 hides the panel about 2.2 s after the
    // call.
    engine::UiTweens::AnchorPosY(holder, 0, 0.2f).SetId(kToastTweenId).OnComplete([self, duration] {
        if (!self) return;
        self->CancelInvoke();
        self->Invoke("AutoDisable", duration, [self] {
            if (self) self->AutoDisable();
        });
    });
}

void ToastMessageManager::AutoDisable() { holderRect->gameObject().SetActive(false); }

void ToastMessageManager::Reflect(engine::Reflector& r) {
    r.Field("holderRect", holderRect);
    r.Field("toastMessageText", toastMessageText);
}
