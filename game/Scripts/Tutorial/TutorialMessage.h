#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routines/Routine.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {
class Button;
class Canvas;
class Image;
class ParticleSystem;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

// The tutorial's message panel on a canvas of its own: a dark backdrop, a guide who slides in from the left, a
// speech bubble that grows sideways, a blinking "tap to continue" prompt and a continue button; and apart from
// these a completion banner that pops up and away. The message sequences run on unscaled time; the banner on
// scaled time. The canvas sorts above everything while a message shows and below once it has gone.
class TutorialMessage : public engine::Component {
public:
    static engine::Ref<TutorialMessage> Instance() { return instance; }
    engine::Ref<engine::Button> Button() const { return button; }

    void SetText(const std::string& text, float size);
    void ShowTutorialMessage(const std::string& message, float fontsize, std::function<void()> OnStart = {},
                             std::function<void()> OnComplete = {});
    void HideTutorialMessage(std::function<void()> OnComplete = {});
    void ShowTutorialCompleted(std::function<void()> onComplete = {});

    void Awake() override;
    void Start() override;
    void Reflect(engine::Reflector& r) override;

private:
    engine::Routine TutorialCompleted(std::function<void()> onComplete);

    static inline engine::Ref<TutorialMessage> instance;

    engine::Ref<engine::Image> darkBg;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Canvas> tutorialCanvas;
    engine::Ref<engine::RectTransform> elderCharacter;
    float duration = 1;
    engine::Ease elderShowEase = engine::Ease::Linear;
    engine::Ease elderHideEase = engine::Ease::Linear;
    engine::Ref<engine::RectTransform> messageBubble;
    engine::Ease messageBubbleShowEase = engine::Ease::Linear;
    engine::Ease messageBubbleHideEase = engine::Ease::Linear;
    engine::Ref<engine::Text> messageBubbleText;
    engine::Ref<engine::Text> tapToContinueText;
    float delay = 2;
    engine::Ref<engine::RectTransform> tutorialCompleteRect;
    engine::Ref<engine::ParticleSystem> firework;
    std::vector<engine::Ref<engine::Transform>> fireworks;

    engine::Tween tapTween;
    engine::Vector3 elderstartPosition{-450, 0, 0};
    engine::Vector3 elderendPosition{0, 0, 0};
    engine::Vector3 initialScale{0, 1, 1};
    engine::Vector3 endScale{1, 1, 1};
    [[maybe_unused]] engine::WaitForSeconds waitime{0.2f};
};
