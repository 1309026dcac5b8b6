#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// What the sources asked of the audio backend, in order (kept by every backend, so tests read it with the null
// backend and a real run can be inspected too).
struct AudioEvent {
    enum class Kind { Play, PlayOneShot, Stop, Volume };
    Kind kind = Kind::Play;
    std::uint64_t voice = 0;   // 0 for Stop and Volume of a whole source
    std::uint64_t source = 0;  // the AudioSource's instance id
    std::string sourceObject;  // the source's object name
    std::string clip;          // clip name (Play, PlayOneShot)
    float volume = 0;          // effective volume (source volume x scale, 0 when muted)
    bool loop = false;
    double time = 0;  // unscaled time of the frame
};

class AudioJournal {
public:
    static const std::vector<AudioEvent>& events();
    static void Clear();
    static void Record(AudioEvent e);
    static constexpr std::size_t kMaxEvents = 4096;  // the oldest half goes when full
};

}  // namespace engine
