/*
 * Turns the requests made of a sound component into voices on the current audio device and
 * journals the ones that reach it. The shared state is voices_: Play and PlayOneShot add the ids
 * the device returns, Stop empties the list, and Prune drops the ids that no longer sound, which
 * is why the queries call it first. Volume and mute are plain fields, so LateUpdate finds a change
 * by comparing them with the values applied last.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioJournal.h"
#include "engine/audio/detail/AudioDevice.h"
#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(AudioSource);

namespace {
AudioEvent EventOf(const AudioSource& s, AudioEvent::Kind kind) {
    AudioEvent e;
    e.kind = kind;
    e.source = s.GetInstanceID();
    e.sourceObject = s.gameObject().name;
    e.time = Time::unscaledTimeAsDouble();
    return e;
}
}  // namespace

// Without this a looping voice would play on with nobody left who knows its id. No Stop event is
// journaled here.
AudioSource::~AudioSource() {
    auto& device = detail::CurrentAudioDevice();
    for (const Voice& v : voices_) device.Stop(v.id);
}

// The source volume is held to 0..1 but the scale only to 0 and up, so the result can pass 1:
// volume 0.5 with scale 3 gives 1.5.
float AudioSource::EffectiveVolume(float volumeScale) const {
    return mute ? 0.f : std::clamp(volume, 0.f, 1.f) * std::max(volumeScale, 0.f);
}

// A voice that runs out does so inside the device, which does not call back, so the list is
// corrected on demand. It is const, with voices_ mutable, so that the const queries can use it.
void AudioSource::Prune() const {
    const auto& device = detail::CurrentAudioDevice();
    std::erase_if(voices_, [&device](const Voice& v) { return !device.IsSounding(v.id); });
}

void AudioSource::Play() {
    // Playing restarts: the main voice that sounds ends first.
    auto& device = detail::CurrentAudioDevice();
    std::erase_if(voices_, [&device](const Voice& v) {
        if (v.main) device.Stop(v.id);
        return v.main;
    });
    // The old main voice has ended by now, so a Play that throws here or returns below leaves only
    // one-shots sounding.
    if (!clip) throw MissingReference("AudioSource on \"" + gameObject().name + "\" has no clip to play");
    if (!isActiveAndEnabled()) return;  // an inactive source stays silent, as the engine does
    Voice v;
    v.main = true;
    v.id = device.Start(*clip, EffectiveVolume(1), loop);
    voices_.push_back(v);
    AudioEvent e = EventOf(*this, AudioEvent::Kind::Play);
    e.voice = v.id;
    e.clip = clip->name();
    e.volume = EffectiveVolume(1);
    e.loop = loop;
    AudioJournal::Record(std::move(e));
    appliedVolume_ = volume;
    appliedMute_ = mute;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale) {
    if (!oneShotClip) throw MissingReference("PlayOneShot on \"" + gameObject().name + "\" was given no clip");
    if (!isActiveAndEnabled()) return;
    // Ended one-shots are dropped here, so a source that fires many of them does not gather dead
    // ids.
    Prune();
    Voice v;
    v.volumeScale = volumeScale;
    v.id = detail::CurrentAudioDevice().Start(*oneShotClip, EffectiveVolume(volumeScale), false);
    voices_.push_back(v);
    AudioEvent e = EventOf(*this, AudioEvent::Kind::PlayOneShot);
    e.voice = v.id;
    e.clip = oneShotClip->name();
    e.volume = EffectiveVolume(volumeScale);
    AudioJournal::Record(std::move(e));
    appliedVolume_ = volume;
    appliedMute_ = mute;
}

void AudioSource::Stop() {
    auto& device = detail::CurrentAudioDevice();
    for (const Voice& v : voices_) device.Stop(v.id);
    voices_.clear();
    AudioJournal::Record(EventOf(*this, AudioEvent::Kind::Stop));
}

bool AudioSource::isPlaying() const {
    Prune();
    return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.main; });
}

int AudioSource::ActiveVoiceCount() const {
    Prune();
    return static_cast<int>(voices_.size());
}

void AudioSource::OnEnable() {
    // This runs on every enable, so a source switched off and on starts again. The clip test
    // matters because Play throws without one.
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    // Pruning first means that a source whose sounds have already run out journals no Stop.
    Prune();
    if (!voices_.empty()) Stop();
}

void AudioSource::LateUpdate() {
    if (voices_.empty() || (volume == appliedVolume_ && mute == appliedMute_)) return;
    appliedVolume_ = volume;
    appliedMute_ = mute;
    Prune();
    auto& device = detail::CurrentAudioDevice();
    for (const Voice& v : voices_) device.SetVolume(v.id, EffectiveVolume(v.volumeScale));
    AudioEvent e = EventOf(*this, AudioEvent::Kind::Volume);
    // One event stands for the whole source, so the scales of single one-shots are left out.
    e.volume = EffectiveVolume(1);
    AudioJournal::Record(std::move(e));
}

void AudioSource::Reflect(Reflector& r) {
    r.Field("clip", clip);
    r.Field("volume", volume);
    // The check follows the Field call because that call fills in the value being read.
    if (r.Reading() && (volume < 0 || volume > 1)) r.Invalid("volume", "must be between 0 and 1");
    r.Field("loop", loop);
    r.Field("mute", mute);
    r.Field("playOnAwake", playOnAwake);
}

}  // namespace engine
