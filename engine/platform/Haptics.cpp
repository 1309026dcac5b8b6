#include "engine/platform/Haptics.h"

#include "engine/core/Systems.h"

namespace engine {

namespace detail {
// HapticsSdl.cpp: the device side.
bool SdlHapticsOpen(bool onlyWhenSdlRuns);
void SdlHapticsClose();
bool SdlHapticsReady();
void SdlHapticsPlay(HapticImpact impact);
}  // namespace detail

namespace {
std::vector<HapticImpact>& Record() {
    static std::vector<HapticImpact> record;
    return record;
}
bool triedDevice = false;

class HapticsSystem final : public EngineSystem {
public:
    HapticsSystem() : EngineSystem(710) {}
    void Reset() override { Record().clear(); }
};
HapticsSystem hapticsSystem;
}  // namespace

void Haptics::Play(HapticImpact impact) {
    auto& record = Record();
    if (record.size() >= kMaxRecorded) record.erase(record.begin(), record.begin() + kMaxRecorded / 2);
    record.push_back(impact);
    // The device is looked for once, on the first impact after SDL has started (never in plain tests).
    if (!triedDevice && !detail::SdlHapticsReady()) triedDevice = detail::SdlHapticsOpen(true);
    if (detail::SdlHapticsReady()) detail::SdlHapticsPlay(impact);
}

bool Haptics::OpenDevice() {
    triedDevice = true;
    return detail::SdlHapticsOpen(false);
}

void Haptics::CloseDevice() {
    detail::SdlHapticsClose();
    triedDevice = false;
}

bool Haptics::hasDevice() { return detail::SdlHapticsReady(); }

const std::vector<HapticImpact>& Haptics::recorded() { return Record(); }
void Haptics::ClearRecording() { Record().clear(); }

}  // namespace engine
