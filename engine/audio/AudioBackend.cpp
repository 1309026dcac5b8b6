/*
 * Holds the sound device in use and the silent one that stands in when SDL is not open.
 * CurrentAudioDevice chooses between them on each call, so a successful Open or a Close takes
 * effect with the next sound call. The silent device plays nothing, but it records when each voice
 * would end, so IsSounding still follows the clip lengths. Resetting the audio system stops the
 * voices of the current device and clears the journal.
 */
#include "engine/audio/AudioBackend.h"

#include <algorithm>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioJournal.h"
#include "engine/audio/detail/AudioDevice.h"
#include "engine/base/Time.h"
#include "engine/core/Systems.h"

namespace engine::detail {
std::unique_ptr<AudioDevice> OpenSdlAudio(std::string* error);  // SdlAudio.cpp
}

namespace engine {

namespace detail {

// The first id is 1, so 0 is never handed out; the one counter serves every TimedVoices, so ids
// don't repeat between them.
std::uint64_t NextVoiceId() {
    static std::uint64_t next = 0;
    return ++next;
}

double AudioNow() { return Time::realtimeAsDouble(); }

std::uint64_t TimedVoices::Start(const AudioClip& clip, bool loop) {
    const std::uint64_t id = NextVoiceId();
    // Voices that ended are dropped here, so the list stays as long as what sounds.
    const double now = AudioNow();
    // A 2 s clip started at 10 s is dropped by the first Start at 12 s or later. Looping voices
    // stay until Stop or Clear.
    std::erase_if(entries_, [now](const Entry& e) { return !e.loop && e.endTime <= now; });
    entries_.push_back({id, now + clip.length(), loop});
    return id;
}

void TimedVoices::Stop(std::uint64_t voice) {
    std::erase_if(entries_, [voice](const Entry& e) { return e.id == voice; });
}

// An id that was stopped, dropped or never issued gives false, the same answer as a voice that has
// run out.
bool TimedVoices::IsSounding(std::uint64_t voice) const {
    for (const Entry& e : entries_)
        if (e.id == voice) return e.loop || AudioNow() < e.endTime;
    return false;
}

void TimedVoices::Clear() { entries_.clear(); }

namespace {

class NullAudioDevice final : public AudioDevice {
public:
    std::string_view name() const override { return "null"; }
    std::uint64_t Start(const AudioClip& clip, float, bool loop) override { return voices_.Start(clip, loop); }
    void Stop(std::uint64_t voice) override { voices_.Stop(voice); }
    void SetVolume(std::uint64_t, float) override {}
    bool IsSounding(std::uint64_t voice) const override { return voices_.IsSounding(voice); }
    void StopAll() override { voices_.Clear(); }

private:
    TimedVoices voices_;
};

// Never freed: clips held by statics may still ask for it while the process ends.
AudioDevice* nullDevice = new NullAudioDevice;
// The outer pointer is never null; the inner one is empty while the null device is in use.
std::unique_ptr<AudioDevice>* sdlDevice = new std::unique_ptr<AudioDevice>;

class AudioSystem final : public EngineSystem {
public:
    AudioSystem() : EngineSystem(700) {}
    void Reset() override {
        CurrentAudioDevice().StopAll();
        AudioJournal::Clear();
    }
};
AudioSystem audioSystem;

}  // namespace

// Don't keep the reference across Close, which destroys the SDL device it may refer to.
AudioDevice& CurrentAudioDevice() { return *sdlDevice ? **sdlDevice : *nullDevice; }

}  // namespace detail

bool AudioBackend::Open(std::string_view name, std::string* error) {
    if (name == "null") {
        Close();
        return true;
    }
    if (name == "sdl") {
        // Opening SDL again keeps the running device and its voices.
        if (*detail::sdlDevice) return true;
        auto device = detail::OpenSdlAudio(error);
        // A failed open changes nothing: the null device stays current and keeps its voices.
        if (!device) return false;
        // Once SDL is current, Stop and IsSounding no longer reach the null device, so its voices
        // are ended here.
        detail::nullDevice->StopAll();
        *detail::sdlDevice = std::move(device);
        return true;
    }
    if (error) *error = "unknown audio backend \"" + std::string(name) + "\" (use null or sdl)";
    return false;
}

void AudioBackend::Close() { detail::sdlDevice->reset(); }

std::string_view AudioBackend::current() { return detail::CurrentAudioDevice().name(); }

}  // namespace engine
