#include "engine/render/FloatingNumber.h"

#include <algorithm>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(FloatingNumber);

Ref<FloatingNumber> FloatingNumber::Spawn(const Vector3& worldPosition, int value, Color color) {
    // 5 shows as "+5", 0 as "0" and -3 as "-3", whose sign comes from to_string.
    return Spawn(worldPosition, (value > 0 ? "+" : "") + std::to_string(value), color);
}

Ref<FloatingNumber> FloatingNumber::Spawn(const Vector3& worldPosition, std::string text, Color color) {
    GameObject& go = CreateGameObject("FloatingNumber");
    go.transform().SetPosition(worldPosition);
    auto& f = go.AddComponent<FloatingNumber>();
    f.text = std::move(text);
    f.color = color;
    return Ref<FloatingNumber>(f);
}

void FloatingNumber::Update() {
    // The start is taken at the first Update, after Spawn has placed the object; later positions
    // are computed from it, so steps do not add up errors.
    if (!placed_) {
        origin_ = transform().position();
        placed_ = true;
    }
    age_ += Time::deltaTime();
    // A duration of zero or less counts as finished, which also avoids the division.
    const float t = duration > 0 ? std::clamp(age_ / duration, 0.f, 1.f) : 1.f;
    // Halfway through the time, three quarters of the rise is done.
    const float rise = 1 - (1 - t) * (1 - t);  // eases out
    transform().SetPosition(origin_ + Vector3{0, riseDistance * rise, 0});
    if (t >= 1) Destroy(gameObject());
}

void FloatingNumber::DrawWorld(const Camera& camera) {
    if (text.empty()) return;
    const float t = duration > 0 ? std::clamp(age_ / duration, 0.f, 1.f) : 1.f;
    // Opaque for the first half, then linear: t = 0.75 gives 0.5.
    const float fade = t < 0.5f ? 1.f : 1.f - (t - 0.5f) * 2.f;
    // Grows from 70% to full size in the first 15% of the time.
    const float pop = t < 0.15f ? 0.7f + 0.3f * (t / 0.15f) : 1.f;
    const Vector3 at = camera.WorldToScreenPoint(transform().position());
    TextStyle style;
    style.size = fontSize * pop;
    style.color = color;
    style.color.a *= fade;
    style.outlineWidth = std::max(1.f, fontSize * 0.06f);
    style.outlineColor = outlineColor;
    // Uses the full font size, so the box does not change during the growth: 320 x 80 pixels at
    // size 40.
    const float w = fontSize * 8, h = fontSize * 2;
    Renderer::DrawText(text, {at.x - w * 0.5f, at.y - h * 0.5f, w, h}, style);
}

void FloatingNumber::Reflect(Reflector& r) {
    r.Field("text", text);
    r.Field("color", color);
    r.Field("duration", duration);
    r.Field("riseDistance", riseDistance);
    r.Field("fontSize", fontSize);
    r.Field("outlineColor", outlineColor);
    r.Field("sortingOrder", sortingOrder);
}

}  // namespace engine
