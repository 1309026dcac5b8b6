/*
 * Plays music on one fixed source and effects on pooled sources, each behind its own switch. The
 * effect calls meet in TriggerSFX, which checks the switch, finds the sound's row, takes a source,
 * plays the clip and starts a routine that gives the source back afterwards. The rows come from
 * content and reach the shared table through Init, so a sound without a row there stays silent.
 * Awake settles which manager is the instance before Start or Init does any work.
 */
#include "game/Scripts/Audio Manager/AudioManager.h"

#include <exception>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Systems.h"
#include "engine/core/Transform.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"

using engine::AudioSource;
using engine::GameObject;
using engine::Ref;

// The lambda casts the control's integer to a Sound; a number without a row in the table plays
// nothing, because TriggerSFX looks it up first.
ENGINE_REGISTER_COMPONENT(AudioManager)
    .Method("SetSFXPermission", &AudioManager::SetSFXPermission)
    .Method("SetBGMPermission", &AudioManager::SetBGMPermission)
    .Method("PlaySFX", std::function<void(AudioManager&, const engine::ControlArg&)>(
                           [](AudioManager& m, const engine::ControlArg& a) { m.PlaySFX(static_cast<Sound>(a.i)); }));

// The sound table lives for the whole run; an engine reset (a new run, a test) starts it empty again.
struct AudioManagerReset final : engine::EngineSystem {
    AudioManagerReset() : EngineSystem(720) {}
    void Reset() override { AudioManager::SoundToClip().clear(); }
};
namespace {
AudioManagerReset audioManagerReset;
// Highest id accepted on reading. A sound added to the enum after BuildingPlaced is reported as
// invalid until this constant follows it, and the range in the message below is written out
// separately.
constexpr int kLastSound = static_cast<int>(Sound::BuildingPlaced);
}  // namespace

// The table is built on the first call, so its use does not depend on the order in which static
// objects of different sources are set up.
std::map<Sound, AudioManager::SoundAudioClipPair>& AudioManager::SoundToClip() {
    static std::map<Sound, SoundAudioClipPair> table;
    return table;
}

void AudioManager::SoundAudioClipPair::Reflect(engine::Reflector& r) {
    r.Field("sound", sound);
    if (r.Reading() && (static_cast<int>(sound) < 0 || static_cast<int>(sound) > kLastSound))
        r.Invalid("sound", "must be a sound id from 0 to 5");
    r.Field("audioClip", audioClip);
    r.Field("volumeRange", volumeRange);
    if (r.Reading() && (volumeRange < 0 || volumeRange > 1)) r.Invalid("volumeRange", "must be between 0 and 1");
}

void AudioManager::Reflect(engine::Reflector& r) {
    r.Field("bgmSource", bgmSource);
    r.Field("sfxSourcePrefab", sfxSourcePrefab);
    r.Field("BGM", BGM);
    r.Field("bgmVolume", bgmVolume);
    if (r.Reading() && (bgmVolume < 0 || bgmVolume > 1)) r.Invalid("bgmVolume", "must be between 0 and 1");
    r.Field("soundAudioClipPairs", soundAudioClipPairs);
}

void AudioManager::Awake() {
    // The manager already registered keeps its place and the newcomer's object is destroyed. Start
    // tests the instance again, so a duplicate never initialises itself there.
    if (instance && instance.Get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
}

void AudioManager::Start() {
    // The game manager hands its switches over once per run, on its own first frame. A manager that comes later
    // (with a reloaded scene) would stay silent, so it takes the stored switches itself.
    if (initialised || instance.Get() != this) return;
    const Ref<GameManager> gameManager = GameManager::instance;
    if (!gameManager || !gameManager->HasStarted()) return;
    const auto preferences = gameManager->GetPreferenceData();
    if (!preferences) return;
    // Both switches are set before Init, which reads the music switch to decide whether to play.
    SetBGMPermissionValue(preferences->isBgmOn);
    SetSFXPermissionValue(preferences->isSfxOn);
    Init();
}

void AudioManager::OnDestroy() {
    // Only the registered manager clears the slot; a duplicate on its way out leaves the survivor
    // in place.
    if (instance.Raw() == this) instance = nullptr;
}

Ref<AudioManager> AudioManager::CallPlaySFX(Sound sound) {
    const Ref<AudioManager> manager = instance;
    if (!manager) return {};
    manager->TriggerSFX(sound);
    return manager;
}

Ref<AudioManager> AudioManager::PlaySFX(Sound sound) {
    TriggerSFX(sound);
    return Ref<AudioManager>(this);
}

void AudioManager::Init() {
    initialised = true;
    if (hearAudibleBGM) PlayBGM();
    const Ref<GameObject> source = ObjectPool::instance()->GetObject(sfxSourcePrefab, true, engine::Vector3{0, 0, 0}, 0,
                                                                     Ref<engine::Transform>(transform()));
    sfxSource = source->GetComponent<AudioSource>();
    auto& table = SoundToClip();
    // Rows are stored by sound, so of two rows for one sound the later wins, and a row left by an
    // earlier manager stays unless this one has a row for the same sound.
    for (const SoundAudioClipPair& row : soundAudioClipPairs) table[row.sound] = row;
}

void AudioManager::SetBGMPermissionValue(bool canPlayBGM) {
    hearAudibleBGM = canPlayBGM;
    if (canPlayBGM) {
        PlayBGM();
        return;
    }
    // The zero volume lasts only until the music is switched on again, since PlayBGM sets it from
    // bgmVolume each time.
    bgmSource->Stop();
    bgmSource->volume = 0;
}

void AudioManager::SetSFXPermissionValue(bool canPlaySFX) { hearAudibleSFX = canPlaySFX; }

void AudioManager::SetBGMPermission(bool canPlayBGM) {
    SetBGMPermissionValue(canPlayBGM);
    // The click follows the effects switch, not the music switch just changed, so it can be heard
    // even when the music goes off.
    TriggerSFX(Sound::ButtonClick);
}

void AudioManager::SetSFXPermission(bool canPlaySFX) {
    hearAudibleSFX = canPlaySFX;
    if (!canPlaySFX) {
        sfxSource->Stop();
        sfxSource->volume = 0;
    }
    // After switching off, TriggerSFX returns at its first check, so only switching on is
    // confirmed by a click.
    TriggerSFX(Sound::ButtonClick);
}

Ref<AudioManager> AudioManager::SetSound(float volumeMin, float volumeMax) {
    if (sfxSource) sfxSource->volume = GetSFXVolume(volumeMin, volumeMax);
    return Ref<AudioManager>(this);
}

float AudioManager::GetSFXVolume(float volumeMin, float volumeMax) const {
    // A range of one value draws nothing, so effects do not move the game's random sequence.
    if (volumeMin == volumeMax) return volumeMin;
    return engine::Random::Range(volumeMin, volumeMax);
}

void AudioManager::PlayBGM() {
    bgmSource->clip = BGM;
    bgmSource->volume = GetBGMVolume();
    bgmSource->Play();
}

// Replaces sfxSource only once the pooled copy proves to carry an AudioSource. A copy without one
// goes straight back to the pool and the former source stays current.
bool AudioManager::TakeSFXSource() {
    const Ref<ObjectPool> pool = ObjectPool::instance();
    const Ref<GameObject> source =
        pool->GetObject(sfxSourcePrefab, true, engine::Vector3{0, 0, 0}, 0, Ref<engine::Transform>(transform()));
    const Ref<AudioSource> audio = source->GetComponent<AudioSource>();
    if (!audio) {
        pool->ReturnToPool(source);
        return false;
    }
    sfxSource = audio;
    return true;
}

bool AudioManager::OwnsLiveSource(const Ref<AudioSource>& source) const {
    // A source counts as this manager's own only while its object is active and still sits under
    // this transform; if either fails, TriggerSFX must not play on it.
    return source && source->gameObject().activeInHierarchy() && source->transform().IsChildOf(transform());
}

void AudioManager::TriggerSFX(Sound sound) {
    if (!hearAudibleSFX) return;
    const auto& table = SoundToClip();
    const auto entry = table.find(sound);
    if (entry == table.end()) return;
    // Copied with its shared clip pointer, so the clip stays alive whatever happens to the table
    // during the calls below.
    const SoundAudioClipPair row = entry->second;
    if (!row.audioClip) return;

    bool took = false;
    // An exception here leaves took false, and control goes on to the fallback on the current
    // source instead of leaving the method.
    try {
        took = TakeSFXSource();
    } catch (const std::exception&) {
    }
    try {
        // Without a fresh source the effect may still sound on the current one, as long as it has not gone back
        // to the pool; its return is never scheduled a second time.
        if (!took && !OwnsLiveSource(sfxSource)) return;
        const Ref<AudioSource> source = sfxSource;
        // Both ends are the same number: a row with 0.7 plays at exactly 0.7.
        source->volume = GetSFXVolume(row.volumeRange, row.volumeRange);
        source->PlayOneShot(row.audioClip);
        if (took) StartCoroutine(HideSFXSourceAfterPlayback(row.audioClip, Ref<GameObject>(source->gameObject())));
    } catch (const std::exception&) {
    }
}

// The object comes in as an argument because sfxSource may belong to a later effect when the wait
// ends; both arguments are by value so that they outlive the caller. A clip of 1.5 seconds waits
// 1.5 seconds, a null clip 0. The pool and the object are checked after the wait, as either may be
// gone by then.
engine::Routine AudioManager::HideSFXSourceAfterPlayback(std::shared_ptr<engine::AudioClip> clip,
                                                         Ref<GameObject> sourceSFX) {
    co_await engine::WaitForSeconds{clip ? clip->length() : 0.f};
    const Ref<ObjectPool> pool = ObjectPool::instance();
    if (pool && sourceSFX) pool->ReturnToPool(sourceSFX);
}
