/*
 * Finds the first SDL haptic device that can rumble, holds it in one file-wide pointer and plays
 * each impact as a rumble whose strength and length depend on the impact. Opening starts SDL's
 * haptic subsystem and closing gives it back, with a flag that keeps the two paired.
 */
#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/platform/Haptics.h"

namespace engine::detail {

namespace {
SDL_Haptic* device = nullptr;
bool subsystemStarted = false;

struct Pattern {
    float strength;
    Uint32 milliseconds;
};
Pattern PatternOf(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Light: return {0.25f, 20};
        case HapticImpact::Medium: return {0.5f, 35};
        case HapticImpact::Heavy: return {0.85f, 50};
    }
    return {0.5f, 35};
}
}  // namespace

// Returns whether the attempt is over (a device opened, or there is none); false only when SDL is not running
// yet and `onlyWhenSdlRuns` asked to wait for it.
bool SdlHapticsOpen(bool onlyWhenSdlRuns) {
    if (device) return true;
    // SDL_WasInit(0) returns the mask of all running subsystems, so zero means SDL has not
    // started; false then leaves the caller free to try again on a later impact.
    if (onlyWhenSdlRuns && SDL_WasInit(0) == 0) return false;
    if (!subsystemStarted) {
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) < 0) return true;
        subsystemStarted = true;
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            device = h;
            Log::Info(std::string("haptics: using ") + (SDL_HapticName(i) ? SDL_HapticName(i) : "a haptic device"));
            return true;
        }
        SDL_HapticClose(h);
    }
    return true;
}

void SdlHapticsClose() {
    // The device is closed before the subsystem that owns it is shut down.
    if (device) SDL_HapticClose(device);
    device = nullptr;
    if (subsystemStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    subsystemStarted = false;
}

bool SdlHapticsReady() { return device != nullptr; }

void SdlHapticsPlay(HapticImpact impact) {
    if (!device) return;
    const Pattern p = PatternOf(impact);
    SDL_HapticRumblePlay(device, p.strength, p.milliseconds);
}

}  // namespace engine::detail
