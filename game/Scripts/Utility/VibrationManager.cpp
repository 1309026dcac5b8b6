/*
 * Plays light, medium and heavy haptic impacts by two paths that share VibrationAllowed and
 * LastVibrationStartedAt. Both paths do nothing while the switch is off, and both record the time
 * after playing. The ordinary path compares that time with DelayBetweenVibration first, while the
 * forced one skips the comparison. A forced impact therefore also holds back the ordinary ones
 * that follow it.
 */
#include "game/Scripts/Utility/VibrationManager.h"

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/platform/Haptics.h"

// ToggleVibration has an int and a bool overload, so its bare address would be ambiguous; the cast
// registers the int form.
ENGINE_REGISTER_COMPONENT(VibrationManager)
    .Method("ToggleVibration", static_cast<void (VibrationManager::*)(int)>(&VibrationManager::ToggleVibration))
    .Method("SetVibration", &VibrationManager::SetVibration)
    .Method("PlayHapticLight", &VibrationManager::PlayHapticLight)
    .Method("PlayHapticMedium", &VibrationManager::PlayHapticMedium)
    .Method("PlayHapticHeavy", &VibrationManager::PlayHapticHeavy)
    .Method("PlayHapticLightForced", &VibrationManager::PlayHapticLightForced)
    .Method("PlayHapticMediumForced", &VibrationManager::PlayHapticMediumForced)
    .Method("PlayHapticHeavyForced", &VibrationManager::PlayHapticHeavyForced);

void VibrationManager::Reflect(engine::Reflector& r) {
    r.Field("DelayBetweenVibration", DelayBetweenVibration);
    if (r.Reading() && DelayBetweenVibration < 0) r.Invalid("DelayBetweenVibration", "must not be negative");
}

void VibrationManager::Awake() {
    if (instance && instance.Get() != this)
        engine::Destroy(gameObject());
    else
        instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

void VibrationManager::ToggleVibration(int value) { VibrationAllowed = value != 0; }
void VibrationManager::ToggleVibration(bool value) { VibrationAllowed = value; }
void VibrationManager::SetVibration(bool isVibrationOn) { VibrationAllowed = isVibrationOn; }

void VibrationManager::PlayHapticLight() { PlayRateLimited(Strength::Light); }
void VibrationManager::PlayHapticMedium() { PlayRateLimited(Strength::Medium); }
void VibrationManager::PlayHapticHeavy() { PlayRateLimited(Strength::Heavy); }
void VibrationManager::PlayHapticLightForced() { PlayForced(Strength::Light); }
void VibrationManager::PlayHapticMediumForced() { PlayForced(Strength::Medium); }
void VibrationManager::PlayHapticHeavyForced() { PlayForced(Strength::Heavy); }

// The clock of the frame (it does not move within a frame), in milliseconds. Real time, so a long frame that the
// game clock caps still counts in full toward the gap.
float VibrationManager::NowMilliseconds() { return static_cast<float>(engine::Time::realtimeAsDouble() * 1000.0); }

void VibrationManager::PlayRateLimited(Strength strength) {
    if (!VibrationAllowed) return;
    const float now = NowMilliseconds();
    // -1 marks that nothing has played yet, so the first request passes whatever the gap. Later
    // the difference must exceed the gap: with 100 and a last impact at 5000, a request at 5100 is
    // dropped and one at 5101 plays. A dropped request leaves the recorded time alone, so repeated
    // requests do not prolong the wait.
    if (LastVibrationStartedAt == -1) {
        LastVibrationStartedAt = now;
    } else if (now - LastVibrationStartedAt <= DelayBetweenVibration) {
        return;
    }
    PlayImpact(strength);
    // The clock stands still within a frame, so a second ordinary request in this frame sees a
    // difference of 0 and is dropped, even with a gap of 0.
    LastVibrationStartedAt = NowMilliseconds();
}

void VibrationManager::PlayForced(Strength strength) {
    if (!VibrationAllowed) return;
    PlayImpact(strength);
    LastVibrationStartedAt = NowMilliseconds();
}

void VibrationManager::PlayImpact(Strength strength) {
    switch (strength) {
        case Strength::Light: engine::Haptics::Play(engine::HapticImpact::Light); break;
        case Strength::Medium: engine::Haptics::Play(engine::HapticImpact::Medium); break;
        case Strength::Heavy: engine::Haptics::Play(engine::HapticImpact::Heavy); break;
    }
}
