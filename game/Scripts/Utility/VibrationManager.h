#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

// Light, medium and heavy haptic impacts, gated by the player's haptics switch and, for the ordinary forms, by a
// minimum gap since the last one. A singleton that keeps its object across scene loads.
class VibrationManager : public engine::Component {
public:
    static inline engine::Ref<VibrationManager> instance;

    // settings (content): minimum gap in milliseconds between two ordinary haptics
    float DelayBetweenVibration = 100;

    // The haptics switch; the game manager writes it directly at start-up.
    bool VibrationAllowed = true;

    void ToggleVibration(int value);
    void ToggleVibration(bool value);
    void SetVibration(bool isVibrationOn);
    bool IsVibrationOn() const { return VibrationAllowed; }

    void PlayHapticLight();
    void PlayHapticMedium();
    void PlayHapticHeavy();
    void PlayHapticLightForced();
    void PlayHapticMediumForced();
    void PlayHapticHeavyForced();

    float LastVibrationStarted() const { return LastVibrationStartedAt; }

    void Awake() override;
    void Reflect(engine::Reflector& r) override;

private:
    enum class Strength { Light, Medium, Heavy };
    void PlayRateLimited(Strength strength);
    void PlayForced(Strength strength);
    void PlayImpact(Strength strength);
    static float NowMilliseconds();

    float LastVibrationStartedAt = -1;
};
