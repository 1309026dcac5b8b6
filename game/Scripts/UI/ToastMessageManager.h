#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

// A short message on a panel that slides up into view and hides itself a given time after it has arrived. One
// manager for the whole run: its object survives scene loads, and a later one removes its own object.
class ToastMessageManager : public engine::Component {
public:
    static engine::Ref<ToastMessageManager> GetInstance() { return instance; }

    void ShowToastMessage(const std::string& message, float duration);

    engine::Ref<engine::RectTransform> HolderRect() const { return holderRect; }
    engine::Ref<engine::Text> ToastMessageText() const { return toastMessageText; }

    void Awake() override;
    void Reflect(engine::Reflector& r) override;

private:
    void AutoDisable();

    static inline engine::Ref<ToastMessageManager> instance;
    engine::Ref<engine::RectTransform> holderRect;
    engine::Ref<engine::Text> toastMessageText;
};
