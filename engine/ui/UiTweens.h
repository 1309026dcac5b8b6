#pragma once
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
class Slider;
class SpriteRenderer;

// UI tweens on top of the generic tween library; each tween's target is the component it changes, so it dies
// with it and Tweens::Kill(component) finds it. Default ease and scaled time, like every tween.
class UiTweens {
public:
    static Tween Fade(Graphic& g, float alpha, float duration);  // Image or Text: only the colour's alpha
    static Tween Fade(CanvasGroup& g, float alpha, float duration);
    static Tween Fade(SpriteRenderer& r, float alpha, float duration);       // a world sprite, likewise
    static Tween Tint(Graphic& g, const engine::Color& to, float duration);  // the whole colour
    static Tween AnchorPos(RectTransform& r, const Vector2& to, float duration);
    static Tween AnchorPosX(RectTransform& r, float to, float duration);
    static Tween AnchorPosY(RectTransform& r, float to, float duration);
    static Tween SizeDelta(RectTransform& r, const Vector2& to, float duration);
    static Tween FillAmount(Image& image, float to, float duration);
    static Tween Value(Slider& slider, float to, float duration);  // through SetValue, so listeners hear it
};

}  // namespace engine
