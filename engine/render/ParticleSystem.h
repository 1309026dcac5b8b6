#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/WorldDrawable.h"

namespace engine {

class Sprite;

// A small emitter of soft dots: a burst at Play, optionally a steady rate, for `duration` seconds (or looping).
// Particles live in world space, move with their speed and gravity, and fade out over their lifetime.
// Simulation runs every frame whether or not anything is drawn, on its own random stream (never the game's).
class ParticleSystem : public Component, public WorldDrawable {
public:
    float duration = 1;
    bool loop = false;
    bool playOnAwake = true;
    int burstCount = 12;     // particles emitted at once when playing starts (and at each loop)
    float rateOverTime = 0;  // particles per second while emitting
    float startLifetime = 0.5f;
    float startSpeed = 2;           // world units per second
    float startSpeedRandom = 0.5f;  // 0..1: speed varies by up to this fraction
    float startSize = 0.3f;         // world units
    float endSizeFactor = 0.4f;     // size at the end of life, times startSize
    Color startColor{1, 1, 1, 1};
    float gravity = 0;        // world units per second squared, downwards
    float spreadAngle = 360;  // degrees around `direction`
    Vector2 direction{0, 1};
    float emitRadius = 0;  // particles start within this distance of the object
    int maxParticles = 200;
    int sortingOrder = 50;
    std::shared_ptr<Sprite> sprite;  // the dot; the engine's soft dot when empty

    void Play();
    // Stops emitting; particles alive fade out. With clear, they go at once.
    void Stop(bool clear = false);
    void Clear();
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }  // seconds since Play within the current loop

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Reflect(Reflector& r) override;
    std::string TypeName() const override { return "ParticleSystem"; }

    int drawSortingOrder() const override { return sortingOrder; }
    void DrawWorld(const Camera& camera) override;

    struct Particle {
        Vector2 position, velocity;
        float age = 0, lifetime = 1, size = 0.2f;
        Color color;
    };
    const std::vector<Particle>& particles() const { return particles_; }

private:
    void Emit(int count);
    std::vector<Particle> particles_;
    std::minstd_rand rng_;
    float time_ = 0;
    float rateCarry_ = 0;
    bool playing_ = false;
    bool burstPending_ = false;
    bool emitting_ = false;
};

}  // namespace engine
