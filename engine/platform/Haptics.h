#pragma once
#include <cstddef>
#include <vector>

namespace engine {

enum class HapticImpact { Light, Medium, Heavy };

// Short haptic impacts. Every impact asked for is recorded (tests read the record); it is also played on SDL's
// first haptic device with rumble support when SDL is running and such a device exists (a phone's vibrator, a
// controller). Without a device nothing is felt and nothing falls back to a plain vibration.
class Haptics {
public:
    static void Play(HapticImpact impact);

    // Opens SDL's haptic device now (otherwise it is tried on the first impact once SDL is up). False when there
    // is none.
    static bool OpenDevice();
    static void CloseDevice();
    static bool hasDevice();

    // The recording backend.
    static const std::vector<HapticImpact>& recorded();
    static void ClearRecording();
    static constexpr std::size_t kMaxRecorded = 1024;  // the oldest half goes when full
};

}  // namespace engine
