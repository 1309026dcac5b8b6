#pragma once
#include <map>
#include <memory>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "game/Scripts/Audio Manager/Sound.h"

namespace engine {
class AudioClip;
class AudioSource;
class GameObject;
}  // namespace engine

// Background music on one source and short effects as one-shots on sources taken from the object pool. A scene
// singleton: the game manager hands it the stored switches and initialises it once per run; a manager that comes
// new with a reloaded scene initialises itself from the stored switches on its first frame.
class AudioManager : public engine::Component {
public:
    // One row of the sound table.
    struct SoundAudioClipPair {
        Sound sound = Sound::ButtonClick;
        std::shared_ptr<engine::AudioClip> audioClip;
        float volumeRange = 0.7f;  // 0..1
        void Reflect(engine::Reflector& r);
    };

    static inline engine::Ref<AudioManager> instance;

    // settings (content)
    engine::Ref<engine::AudioSource> bgmSource;
    engine::Template sfxSourcePrefab;  // carries an AudioSource; every effect source is a pooled copy of it
    std::shared_ptr<engine::AudioClip> BGM;
    float bgmVolume = 0.7f;  // 0..1

    // The effects switch; the game manager writes it directly at start-up.
    bool hearAudibleSFX = false;
    // The music switch.
    bool hearAudibleBGM = false;

    // Plays an effect through the singleton; does nothing when there is none.
    static engine::Ref<AudioManager> CallPlaySFX(Sound sound);
    engine::Ref<AudioManager> PlaySFX(Sound sound);

    void Init();
    void SetBGMPermissionValue(bool canPlayBGM);
    void SetSFXPermissionValue(bool canPlaySFX);
    void SetBGMPermission(bool canPlayBGM);
    void SetSFXPermission(bool canPlaySFX);
    engine::Ref<AudioManager> SetSound(float volumeMin, float volumeMax);

    bool IsInitialised() const { return initialised; }
    engine::Ref<engine::AudioSource> CurrentSFXSource() const { return sfxSource; }
    const std::vector<SoundAudioClipPair>& SoundAudioClipPairs() const { return soundAudioClipPairs; }
    void SetSoundAudioClipPairs(std::vector<SoundAudioClipPair> rows) { soundAudioClipPairs = std::move(rows); }
    // The table filled by Init, shared by every manager of the run (emptied only by an engine reset).
    static const std::map<Sound, SoundAudioClipPair>& SoundTable() { return SoundToClip(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

private:
    friend struct AudioManagerReset;
    static std::map<Sound, SoundAudioClipPair>& SoundToClip();

    void TriggerSFX(Sound sound);
    void PlayBGM();
    bool TakeSFXSource();
    bool OwnsLiveSource(const engine::Ref<engine::AudioSource>& source) const;
    float GetSFXVolume(float volumeMin, float volumeMax) const;
    float GetBGMVolume() const { return bgmVolume; }
    engine::Routine HideSFXSourceAfterPlayback(std::shared_ptr<engine::AudioClip> clip,
                                               engine::Ref<engine::GameObject> sourceSFX);

    std::vector<SoundAudioClipPair> soundAudioClipPairs;
    engine::Ref<engine::AudioSource> sfxSource;
    bool initialised = false;
};
