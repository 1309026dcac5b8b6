#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class AudioClip;

// Plays clips: one main voice (Play, with loop) and any number of overlapping one-shots (PlayOneShot). Stop,
// disabling the component and deactivating its object end every voice of the source. Volume and mute apply to
// all of its voices at once.
class AudioSource : public Component {
public:
    ~AudioSource() override;

    // settings (content)
    std::shared_ptr<AudioClip> clip;
    float volume = 1;  // 0..1
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;

    void Play();  // restarts the main voice from the beginning with `clip`
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale = 1);
    void Stop();
    bool isPlaying() const;  // the main voice sounds (one-shots do not count)

    // Voices of this source that still sound, one-shots included.
    int ActiveVoiceCount() const;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;  // hands volume and mute changes to the backend
    void Reflect(Reflector& r) override;

private:
    struct Voice {
        std::uint64_t id = 0;
        float volumeScale = 1;
        bool main = false;
    };
    void Prune() const;
    float EffectiveVolume(float volumeScale) const;

    mutable std::vector<Voice> voices_;
    float appliedVolume_ = -1;
    bool appliedMute_ = false;
};

}  // namespace engine
