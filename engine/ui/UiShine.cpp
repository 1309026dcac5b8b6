/*
 * Runs a clock while playing and draws a tilted band whose position follows from that clock.
 * Update advances the time and Draw only reads it, so drawing twice in a frame gives the same
 * picture.
 */
#include "engine/ui/UiShine.h"

#include <cmath>

#include "engine/base/Time.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/ui/UiPainter.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(UiShine);

namespace {
constexpr float kSlantDegrees = 20;
}

void UiShine::Play() {
    playing_ = true;
    clock_ = 0;
}

void UiShine::Stop() {
    playing_ = false;
    clock_ = 0;
}

void UiShine::OnEnable() {
    if (playOnEnable) Play();
}

void UiShine::Update() {
    if (playing_) clock_ += Time::deltaTime();
}

void UiShine::Draw(UiPainter& painter, const UiDrawContext& ctx) {
    if (!playing_ || sweepTime <= 0) return;
    const float cycle = sweepTime + std::max(0.f, pauseTime);
    // With a sweep of 0.6 and a pause of 1.4 the cycle is 2, so clock 2.3 gives phase 0.3, halfway
    // across.
    const float phase = std::fmod(clock_, cycle);
    if (phase > sweepTime) return;
    Color c = color;
    c.a *= ctx.alpha;
    const float band = std::max(0.01f, bandWidth) * ctx.size.x;
    const float travel = ctx.size.x + 2 * band;
    // Starts and ends one band beyond the edges: width 200 and band 50 run from -150 to 150.
    const float along = -ctx.size.x * 0.5f - band + travel * (phase / sweepTime);
    const Vector2 center = ctx.center + math::Rotate({along, 0}, ctx.rotation);
    // Tilting shortens the band's vertical reach, so it is made taller than the element.
    const float tall = ctx.size.y * 1.6f;
    const Rect box{ctx.center.x - ctx.size.x * 0.5f, ctx.center.y - ctx.size.y * 0.5f, ctx.size.x, ctx.size.y};
    painter.PushClip(box);
    painter.FillRect({center.x - band * 0.5f, center.y - tall * 0.5f, band, tall}, c, 0, ctx.rotation + kSlantDegrees);
    painter.PopClip();
}

void UiShine::Reflect(Reflector& r) {
    ReflectGraphic(r);
    r.Field("bandWidth", bandWidth);
    r.Field("sweepTime", sweepTime);
    r.Field("pauseTime", pauseTime);
    r.Field("playOnEnable", playOnEnable);
}

}  // namespace engine
