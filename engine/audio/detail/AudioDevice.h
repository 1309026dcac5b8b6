#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
class AudioClip;
}

namespace engine::detail {

// What a backend does for the sources: voices are started, re-volumed and stopped by id (never 0).
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::string_view name() const = 0;
    virtual std::uint64_t Start(const AudioClip& clip, float volume, bool loop) = 0;
    virtual void Stop(std::uint64_t voice) = 0;
    virtual void SetVolume(std::uint64_t voice, float volume) = 0;
    virtual bool IsSounding(std::uint64_t voice) const = 0;
    virtual void StopAll() = 0;
    virtual void ForgetClip(const AudioClip& /*clip*/) {}
};

AudioDevice& CurrentAudioDevice();

// Voices that end by the clock (the null backend, and clips the real one cannot decode).
class TimedVoices {
public:
    std::uint64_t Start(const AudioClip& clip, bool loop);
    void Stop(std::uint64_t voice);
    bool IsSounding(std::uint64_t voice) const;
    void Clear();

private:
    struct Entry {
        std::uint64_t id;
        double endTime;
        bool loop;
    };
    mutable std::vector<Entry> entries_;
};

std::uint64_t NextVoiceId();
double AudioNow();  // the frame's real time in seconds

}  // namespace engine::detail
