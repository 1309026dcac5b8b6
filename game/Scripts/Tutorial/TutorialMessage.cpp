/*
 * Plays the tutorial's message and its completion banner as chains of tweens on one shared canvas.
 * ShowTutorialMessage darkens the background, slides the character in, grows the bubble, waits and
 * then enables the button; HideTutorialMessage shrinks the bubble first and then sends the
 * character and background away. A stage is launched from a callback of the one before it.
 * Callbacks that use the component hold a Ref and test it, since the component can be gone by the
 * time they run.
 */
#include "game/Scripts/Tutorial/TutorialMessage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_REGISTER_COMPONENT(TutorialMessage);

namespace {
// The banner's order lies between the hidden and the message order, so a message sorts above the
// banner.
constexpr int kShowingOrder = 3;
constexpr int kBannerOrder = 0;
constexpr int kHiddenOrder = -1;
constexpr float kDarkAlpha = 0.85f;
constexpr float kDarkFade = 0.2f;

Vector2 Flat(const Vector3& v) { return {v.x, v.y}; }
}  // namespace

void TutorialMessage::Awake() { instance = this; }

void TutorialMessage::Start() {
    elderCharacter->SetAnchoredPosition(Flat(elderstartPosition));
    // Stays off until the last stage of ShowTutorialMessage turns it on.
    button->interactable = false;
}

void TutorialMessage::SetText(const std::string& text, float size) {
    messageBubbleText->text = text;
    // The cast drops the fraction: 36.8 becomes 36.
    messageBubbleText->fontSize = static_cast<int>(size);
}

void TutorialMessage::ShowTutorialMessage(const std::string& message, float fontsize, std::function<void()> OnStart,
                                          std::function<void()> OnComplete) {
    tutorialCanvas->sortingOrder = kShowingOrder;
    SetText(message, fontsize);
    darkBg->gameObject().SetActive(true);
    // Reset after activation so that the fade starts from fully transparent, whatever alpha was
    // left before.
    darkBg->SetAlpha(0);
    Ref<TutorialMessage> self(this);
    // The callbacks are captured by value because this method returns long before the tweens
    // finish.
    engine::UiTweens::Fade(*darkBg, kDarkAlpha, kDarkFade).SetUnscaled().OnComplete([self, OnStart, OnComplete] {
        if (!self) return;
        engine::UiTweens::AnchorPos(*self->elderCharacter, Flat(self->elderendPosition), self->duration)
            .From(Flat(self->elderstartPosition))
            .SetEase(self->elderShowEase)
            .SetUnscaled()
            .OnStart([OnStart] {
                // Runs when the character starts to slide, after the 0.2 second fade, not when the
                // method is called. An empty function is accepted.
                if (OnStart) OnStart();
            })
            .OnComplete([self, OnComplete] {
                if (!self) return;
                engine::Tweens::Scale(self->messageBubble->transform(), Vector3::one(), self->duration)
                    .From(self->initialScale)
                    .SetEase(self->messageBubbleShowEase)
                    .SetUnscaled()
                    .OnComplete([self, OnComplete] {
                        if (!self) return;
                        // The sequence contains nothing but an interval and serves as a timer
                        // between the bubble and the tap hint.
                        engine::Sequence::Create(self->gameObject())
                            .AppendInterval(self->delay)
                            .SetUnscaled()
                            .OnComplete([self, OnComplete] {
                                if (!self) return;
                                // Loops without end, so the tween is kept in tapTween for
                                // HideTutorialMessage to kill.
                                self->tapTween = engine::UiTweens::Fade(*self->tapToContinueText, 1, 0.5f)
                                                     .SetEase(engine::Ease::Linear)
                                                     .SetLoops(-1, engine::LoopType::Yoyo)
                                                     .SetUnscaled();
                                // Enabled last, so a tap on the button cannot interrupt the chain
                                // while it is still building up.
                                self->button->interactable = true;
                                if (OnComplete) OnComplete();
                            });
                    });
            });
    });
}

void TutorialMessage::HideTutorialMessage(std::function<void()> OnComplete) {
    // Turned off before any tween starts, so a second tap on the button cannot launch a second
    // hide chain.
    button->interactable = false;
    Ref<TutorialMessage> self(this);
    engine::Tweens::Scale(messageBubble->transform(), initialScale, duration)
        .From(Vector3::one())
        .SetEase(messageBubbleHideEase)
        .SetUnscaled()
        .OnComplete([self, OnComplete] {
            if (!self) return;
            engine::UiTweens::AnchorPos(*self->elderCharacter, Flat(self->elderstartPosition), self->duration)
                .From(Flat(self->elderendPosition))
                .SetEase(self->elderHideEase)
                .SetUnscaled()
                .OnStart([self, OnComplete] {
                    if (!self) return;
                    // Launched from the slide's OnStart, so the background fades while the
                    // character moves. The caller's OnComplete follows this fade, not the end of
                    // the slide.
                    engine::UiTweens::Fade(*self->darkBg, 0, kDarkFade).SetUnscaled().OnComplete([self, OnComplete] {
                        if (!self) return;
                        // The endless pulse must be killed before the alpha is set, or it would
                        // make the hint visible again.
                        self->tapTween.Kill(false);
                        self->tapToContinueText->SetAlpha(0);
                        self->darkBg->gameObject().SetActive(false);
                        self->tutorialCanvas->sortingOrder = kHiddenOrder;
                        if (OnComplete) OnComplete();
                    });
                });
        });
}

void TutorialMessage::ShowTutorialCompleted(std::function<void()> onComplete) {
    StartCoroutine(TutorialCompleted(std::move(onComplete)));
}

// Takes the callback by value so that the coroutine owns a copy across its waits; a reference
// could dangle after the first co_await.
engine::Routine TutorialMessage::TutorialCompleted(std::function<void()> onComplete) {
    tutorialCanvas->sortingOrder = kBannerOrder;
    engine::Tweens::Scale(tutorialCompleteRect->transform(), 1.f, 0.5f).SetEase(engine::Ease::OutQuint);
    co_await engine::WaitForSeconds{0.5f};
    // Called once the banner has had its 0.5 seconds to grow. The banner then stays for another
    // second and shrinks for 0.5, about two seconds in all.
    if (onComplete) onComplete();
    co_await engine::WaitForSeconds{1};
    Ref<TutorialMessage> self(this);
    engine::Tweens::Scale(tutorialCompleteRect->transform(), 0.01f, 0.5f)
        .SetEase(engine::Ease::InQuint)
        .OnComplete([self] {
            if (!self) return;
            // Deactivated in the callback, because doing it right after starting the tween would
            // hide the shrinking.
            self->tutorialCompleteRect->gameObject().SetActive(false);
            self->tutorialCanvas->sortingOrder = kHiddenOrder;
        });
}

void TutorialMessage::Reflect(engine::Reflector& r) {
    r.Field("darkBg", darkBg);
    r.Field("button", button);
    r.Field("tutorialCanvas", tutorialCanvas);
    r.Field("elderCharacter", elderCharacter);
    r.Field("duration", duration);
    r.Field("elderShowEase", elderShowEase);
    r.Field("elderHideEase", elderHideEase);
    r.Field("messageBubble", messageBubble);
    r.Field("messageBubbleShowEase", messageBubbleShowEase);
    r.Field("messageBubbleHideEase", messageBubbleHideEase);
    r.Field("messageBubbleText", messageBubbleText);
    r.Field("tapToContinueText", tapToContinueText);
    r.Field("delay", delay);
    r.Field("tutorialCompleteRect", tutorialCompleteRect);
    r.Field("firework", firework);
    r.Field("fireworks", fireworks);
}
