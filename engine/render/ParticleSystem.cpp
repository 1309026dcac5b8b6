/*
 * Emits and simulates short-lived particles in world space. Play arms a burst, and each Update
 * releases a pending burst, moves and ages the particles, removes expired ones, then adds the
 * steady rate and handles the end of the duration. Emission can end before playing does, since
 * playing lasts until the last particle is gone. DrawWorld reads the particles without changing
 * them.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Time.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ParticleSystem).Method("Play", &ParticleSystem::Play).Method("Clear", &ParticleSystem::Clear);

// The seed depends on the instance id alone, so the same id repeats the same random sequence.
void ParticleSystem::Awake() { rng_.seed(static_cast<unsigned>(GetInstanceID() * 2654435761u + 1)); }

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() { Stop(true); }

void ParticleSystem::Play() {
    // Once emission has ended, a new Play passes this test even if old particles are still fading;
    // they stay and a fresh burst joins them.
    if (playing_ && emitting_) return;
    playing_ = true;
    emitting_ = true;
    time_ = 0;
    rateCarry_ = 0;
    // The burst leaves on the next update, from where the system stands then: a pooled effect is switched on
    // before it is moved to its spot, and its particles must start there.
    burstPending_ = true;
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    emitting_ = false;
    burstPending_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    if (count <= 0 || maxParticles <= 0) return;
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    const Vector2 origin = transform().position();
    const float baseDeg = std::atan2(direction.y, direction.x) / math::Deg2Rad;
    // At the cap the rest of the request is dropped, not queued.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        // With direction (0, 1) and spreadAngle 60, angles fall between 60 and 120 degrees.
        const float ang = baseDeg + (unit(rng_) - 0.5f) * spreadAngle;
        const Vector2 dir = math::Rotate({1, 0}, ang);
        const float speed = startSpeed * (1 - startSpeedRandom * unit(rng_));
        p.position = origin + dir * (emitRadius * unit(rng_));
        p.velocity = dir * speed;
        // Lifetimes vary from 75% to 100% of startLifetime; the floor keeps the division by
        // lifetime in DrawWorld away from zero.
        p.lifetime = std::max(0.01f, startLifetime * (0.75f + 0.25f * unit(rng_)));
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Update() {
    if (burstPending_) {
        burstPending_ = false;
        Emit(burstCount);
    }
    const float dt = Time::deltaTime();
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (emitting_) {
        time_ += dt;
        if (rateOverTime > 0) {
            // The fraction carries over between frames: 10 per second at 0.016 s adds 0.16 a
            // frame, so the seventh update emits one particle and keeps 0.12.
            rateCarry_ += rateOverTime * dt;
            const int n = static_cast<int>(rateCarry_);
            rateCarry_ -= static_cast<float>(n);
            Emit(n);
        }
        if (time_ >= duration) {
            if (loop && duration > 0) {
                // The overshoot is kept, so 1.05 s into a 1 s loop continues at 0.05. A step
                // spanning several loops still gives one burst.
                time_ = std::fmod(time_, duration);
                Emit(burstCount);
            } else {
                // A zero duration ends here after one update even with loop set, which also keeps
                // fmod from dividing by zero.
                emitting_ = false;
            }
        }
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::DrawWorld(const Camera& camera) {
    const Sprite* dot = sprite ? sprite.get() : Sprite::SoftDot().get();
    if (!dot) return;
    const float upp = camera.unitsPerPixel();
    if (upp <= 0) return;
    for (const Particle& p : particles_) {
        const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
        // World size over units per pixel gives pixels: 0.3 at 0.01 is 30 pixels at birth, and 12
        // at the end with endSizeFactor 0.4.
        const float sizePx = p.size * math::Lerp(1.f, endSizeFactor, t) / upp;
        Color c = p.color;
        // The fade starts slowly: at half life 75% of the alpha is left.
        c.a *= 1 - t * t;
        const Vector3 at = camera.WorldToScreenPoint(p.position);
        Renderer::DrawSprite(*dot, {at.x - sizePx * 0.5f, at.y - sizePx * 0.5f, sizePx, sizePx}, c);
    }
}

void ParticleSystem::Reflect(Reflector& r) {
    r.Field("duration", duration);
    r.Field("loop", loop);
    r.Field("playOnAwake", playOnAwake);
    r.Field("burstCount", burstCount);
    r.Field("rateOverTime", rateOverTime);
    r.Field("startLifetime", startLifetime);
    r.Field("startSpeed", startSpeed);
    r.Field("startSpeedRandom", startSpeedRandom);
    r.Field("startSize", startSize);
    r.Field("endSizeFactor", endSizeFactor);
    r.Field("startColor", startColor);
    r.Field("gravity", gravity);
    r.Field("spreadAngle", spreadAngle);
    r.Field("direction", direction);
    r.Field("emitRadius", emitRadius);
    r.Field("maxParticles", maxParticles);
    r.Field("sortingOrder", sortingOrder);
    r.Field("sprite", sprite);
    if (!r.Reading()) return;
    if (duration < 0) r.Invalid("duration", "must not be negative");
    if (startLifetime <= 0) r.Invalid("startLifetime", "must be above 0");
    if (burstCount < 0) r.Invalid("burstCount", "must not be negative");
    if (maxParticles < 0) r.Invalid("maxParticles", "must not be negative");
}

}  // namespace engine
