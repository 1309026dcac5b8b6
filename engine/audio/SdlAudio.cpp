// The SDL2_mixer backend: every voice is a mixer channel playing a decoded chunk. A looping voice loops inside
// the mixer, sample-exact, so a music loop has no gap at its seam.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/detail/AudioDevice.h"
#include "engine/base/Log.h"

namespace engine::detail {

namespace {

// The mixer starts with 32 channels and doubles when all are busy: 64, 128, then 256, where growth
// ends.
constexpr int kFrequency = 44100;
constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;

// Maps 0..1 to the mixer's whole steps of 0..128, rounding to the nearest: 0.3 gives 38.4 and so
// 38. A boosted one-shot above 1 ends up at 128.
int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)); }

// Voices live in one of two places: on a mixer channel, tracked by voiceChannel_ and
// channelVoice_, or in timed_, where they are silent and end by the clock. Callers hold just an id
// and need not know which.
class SdlAudioDevice final : public AudioDevice {
public:
    // One slot per channel; 0 marks a channel that has carried no voice yet, as voice ids are
    // never 0.
    SdlAudioDevice() : channelVoice_(static_cast<std::size_t>(Mix_AllocateChannels(kInitialChannels)), 0) {}
    ~SdlAudioDevice() override {
        // Channels halt before the chunks are freed, because the mixer thread reads the samples of
        // a playing chunk.
        Mix_HaltChannel(-1);
        for (auto& [clip, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::string_view name() const override { return "sdl"; }

    std::uint64_t Start(const AudioClip& clip, float volume, bool loop) override {
        Mix_Chunk* chunk = ChunkFor(clip);
        // A clip without a usable chunk still gets a voice that lasts its length and can loop, so
        // isPlaying behaves as it would with sound.
        if (!chunk) return timed_.Start(clip, loop);
        const int ch = FreeChannel();
        if (ch < 0) {
            Log::Warning("audio: every mixer channel is busy; \"" + clip.name() + "\" is not played");
            // The caller gets a usable id here too, for a silent voice that runs once by the
            // clock.
            return timed_.Start(clip, false);
        }
        // The volume is set before the channel starts, so no sample is mixed at a stale volume.
        Mix_Volume(ch, MixerVolume(volume));
        // For the mixer -1 repeats without end and 0 plays the chunk once.
        if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
            Log::Warning(std::string("audio: cannot play \"") + clip.name() + "\": " + Mix_GetError());
            return timed_.Start(clip, false);
        }
        const std::uint64_t id = NextVoiceId();
        channelVoice_[static_cast<std::size_t>(ch)] = id;
        voiceChannel_[id] = ch;
        return id;
    }

    void Stop(std::uint64_t voice) override {
        const int ch = ChannelOf(voice);
        if (ch >= 0) Mix_HaltChannel(ch);
        // channelVoice_ may keep the old id, which does no harm: ChannelOf needs an entry in both
        // tables. The id may belong to the clock instead, so timed_ is told as well.
        voiceChannel_.erase(voice);
        timed_.Stop(voice);
    }

    void SetVolume(std::uint64_t voice, float volume) override {
        const int ch = ChannelOf(voice);
        if (ch >= 0) Mix_Volume(ch, MixerVolume(volume));
    }

    bool IsSounding(std::uint64_t voice) const override {
        const int ch = ChannelOf(voice);
        if (ch >= 0) return Mix_Playing(ch) != 0;
        return timed_.IsSounding(voice);
    }

    void StopAll() override {
        Mix_HaltChannel(-1);
        voiceChannel_.clear();
        std::fill(channelVoice_.begin(), channelVoice_.end(), 0);
        timed_.Clear();
    }

    // Chunks are keyed by the clip's address, so an entry that outlived its clip could be taken
    // for that of a new clip at the same address. Channels still playing the chunk halt before its
    // memory goes.
    void ForgetClip(const AudioClip& clip) override {
        auto it = chunks_.find(&clip);
        if (it == chunks_.end()) return;
        if (Mix_Chunk* chunk = it->second) {
            for (int ch = 0; ch < static_cast<int>(channelVoice_.size()); ++ch)
                if (Mix_Playing(ch) && Mix_GetChunk(ch) == chunk) Mix_HaltChannel(ch);
            Mix_FreeChunk(chunk);
        }
        chunks_.erase(it);
    }

private:
    // The channel still carrying this voice, or -1 (ended voices may have lent their channel to another).
    int ChannelOf(std::uint64_t voice) const {
        // Both tables must agree. If voice 7 was on channel 3 and channel 3 now carries voice 9,
        // asking for 7 gives -1, and voice 9 is not stopped or re-volumed by mistake.
        auto it = voiceChannel_.find(voice);
        if (it == voiceChannel_.end()) return -1;
        const auto ch = static_cast<std::size_t>(it->second);
        return ch < channelVoice_.size() && channelVoice_[ch] == voice ? it->second : -1;
    }

    int FreeChannel() {
        for (int ch = 0; ch < static_cast<int>(channelVoice_.size()); ++ch)
            if (!Mix_Playing(ch)) {
                // The channel's last voice has ended, so its entry goes now; otherwise
                // voiceChannel_ would grow with each sound that ends by itself.
                if (const std::uint64_t old = channelVoice_[static_cast<std::size_t>(ch)]) voiceChannel_.erase(old);
                return ch;
            }
        const int have = static_cast<int>(channelVoice_.size());
        if (have >= kMaxChannels) return -1;
        const int now = Mix_AllocateChannels(std::min(kMaxChannels, have * 2));
        channelVoice_.resize(static_cast<std::size_t>(now), 0);
        // Old channels are numbered 0 to have - 1, so the first new one is have itself: growing
        // from 32 to 64 returns 32.
        return now > have ? have : -1;
    }

    // Decodes on first use and keeps the result, null included, so a null return means that the
    // clip has no file or failed to decode.
    Mix_Chunk* ChunkFor(const AudioClip& clip) {
        auto it = chunks_.find(&clip);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = nullptr;
        if (!clip.path().empty()) {
            chunk = Mix_LoadWAV(clip.path().c_str());
            if (!chunk) Log::Warning("audio: cannot decode " + clip.path() + ": " + Mix_GetError());
        }
        chunks_[&clip] = chunk;  // a clip that cannot be decoded is tried once and then sounds by the clock
        return chunk;
    }

    std::map<const AudioClip*, Mix_Chunk*> chunks_;
    std::map<std::uint64_t, int> voiceChannel_;
    std::vector<std::uint64_t> channelVoice_;
    TimedVoices timed_;
};

}  // namespace

// Returns null with a reason in error when either step fails, after undoing the steps already
// taken. On success the device owns the open audio, and its destructor closes it.
std::unique_ptr<AudioDevice> OpenSdlAudio(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        if (error) *error = std::string("cannot start SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);  // without it only OGG clips fail, each with its own message
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, 1024) < 0) {
        if (error) *error = std::string("cannot open the audio device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlAudioDevice>();
}

}  // namespace engine::detail
