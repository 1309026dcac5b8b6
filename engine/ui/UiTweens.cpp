/*
 * Builds tweens from a getter and a setter over one component property. The component is also
 * passed as the tween's target, and the lambdas hold a plain pointer to it, so they depend on the
 * tween ending with its target.
 */
#include "engine/ui/UiTweens.h"

#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

namespace engine {

Tween UiTweens::Fade(Graphic& g, float alpha, float duration) {
    Graphic* p = &g;
    // The getter and setter carry the whole colour, while the goal is an alpha alone.
    return Tweens::ToAlpha(
        g, [p] { return p->color; }, [p](const engine::Color& c) { p->color = c; }, alpha, duration);
}

Tween UiTweens::Fade(CanvasGroup& g, float alpha, float duration) {
    CanvasGroup* p = &g;
    return Tweens::To(
        g, [p] { return p->alpha; }, [p](const float& a) { p->alpha = a; }, alpha, duration);
}

Tween UiTweens::Fade(SpriteRenderer& r, float alpha, float duration) {
    SpriteRenderer* p = &r;
    return Tweens::ToAlpha(
        r, [p] { return p->color; }, [p](const engine::Color& c) { p->color = c; }, alpha, duration);
}

Tween UiTweens::Tint(Graphic& g, const engine::Color& to, float duration) {
    Graphic* p = &g;
    // Unlike Fade, this drives all four channels, so the two compete for alpha if run together on
    // one graphic.
    return Tweens::To(
        g, [p] { return p->color; }, [p](const engine::Color& c) { p->color = c; }, to, duration);
}

Tween UiTweens::AnchorPos(RectTransform& r, const Vector2& to, float duration) {
    RectTransform* p = &r;
    return Tweens::To(
        r, [p] { return p->anchoredPosition(); }, [p](const Vector2& v) { p->SetAnchoredPosition(v); }, to, duration);
}

Tween UiTweens::AnchorPosX(RectTransform& r, float to, float duration) {
    RectTransform* p = &r;
    // Touches x only, so it can run beside AnchorPosY, whereas AnchorPos writes both axes.
    return Tweens::To(
        r, [p] { return p->anchoredPosition().x; }, [p](const float& x) { p->SetAnchoredPositionX(x); }, to, duration);
}

Tween UiTweens::AnchorPosY(RectTransform& r, float to, float duration) {
    RectTransform* p = &r;
    return Tweens::To(
        r, [p] { return p->anchoredPosition().y; }, [p](const float& y) { p->SetAnchoredPositionY(y); }, to, duration);
}

Tween UiTweens::SizeDelta(RectTransform& r, const Vector2& to, float duration) {
    RectTransform* p = &r;
    return Tweens::To(
        r, [p] { return p->sizeDelta.value(); }, [p](const Vector2& v) { p->sizeDelta = v; }, to, duration);
}

Tween UiTweens::FillAmount(Image& image, float to, float duration) {
    Image* p = &image;
    // Each step is clamped as well as the goal, since an ease that overshoots could pass 1.1,
    // which is stored as 1.
    return Tweens::To(
        image, [p] { return p->fillAmount; }, [p](const float& f) { p->fillAmount = math::Clamp01(f); },
        math::Clamp01(to), duration);
}

Tween UiTweens::Value(Slider& slider, float to, float duration) {
    Slider* p = &slider;
    // The slider's own rules apply at each step: with wholeNumbers, steps of 1.2 and 1.4 both
    // store 1, so listeners hear one change.
    return Tweens::To(
        slider, [p] { return p->value(); }, [p](const float& v) { p->SetValue(v); }, to, duration);
}

}  // namespace engine
