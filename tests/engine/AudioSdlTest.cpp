// The SDL2_mixer backend, heard through SDL's disk driver: the mix goes to a raw file (signed 16-bit stereo).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// Owns a temporary directory and an open "sdl" backend whose output lands in a file there. A test
// writes its clips with Write, plays them, then calls StopAndRead once to end the recording and
// get the samples.
class DiskAudio {
public:
    DiskAudio() : dir_(fs::temp_directory_path() / ("audio_sdl_test_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        out_ = (dir_ / "mix.raw").string();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "0", 1);  // write as fast as the mixer can fill buffers
        // The environment must be set before this call, because SDL reads these variables while it
        // opens the device. Failure is kept rather than thrown, so that a test can skip itself.
        opened_ = AudioBackend::Open("sdl", &error_);
    }
    // Closes the device first, so that nothing is still writing to the file when its directory is
    // removed. After StopAndRead this is a second Close.
    ~DiskAudio() {
        AudioBackend::Close();
        ::unsetenv("SDL_DISKAUDIODELAY");
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_AUDIODRIVER");
        // The error_code form reports failure without throwing, which a destructor must not do.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool opened() const { return opened_; }
    const std::string& error() const { return error_; }
    // Writes a 16-bit mono PCM WAV at 44100 Hz with a 44-byte header and returns its path.
    std::string Write(const std::string& name, const std::vector<std::int16_t>& mono) const {
        std::vector<char> b;
        // Writes the lowest byte first, as WAV requires, whatever the byte order of the machine.
        auto put = [&b](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        const auto dataBytes = static_cast<std::uint32_t>(mono.size() * 2);
        b.insert(b.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size leaves out its own 8-byte tag and size, so it is 44 - 8 = 36 plus the
        // data. For 500 samples that is 36 + 1000 = 1036.
        put(36 + dataBytes, 4);
        b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put(16, 4);
        put(1, 2);
        put(1, 2);
        put(44100, 4);
        // Bytes per second: 44100 frames of 2 bytes each. It must change along with the rate or
        // the sample width.
        put(88200, 4);
        put(2, 2);
        put(16, 2);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        put(dataBytes, 4);
        for (std::int16_t s : mono) put(static_cast<std::uint16_t>(s), 2);
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
        return p.string();
    }
    // Closes the device and reads back the left channel of what it mixed.
    std::vector<std::int16_t> StopAndRead() {
        // Closing comes before reading so that the file is complete and no longer grows.
        AudioBackend::Close();
        std::ifstream in(out_, std::ios::binary);
        std::vector<std::int16_t> left;
        std::int16_t frame[2];
        while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
        return left;
    }

private:
    fs::path dir_;
    std::string out_;
    std::string error_;
    bool opened_ = false;
};

// The mixer runs on its own thread in real time, so stepping the frame driver would not advance
// it; only a real wait does.
void LetTheMixerRun() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

}  // namespace

TEST(AudioSdlDisk, LoopedClipRepeatsWithoutAJumpAtTheSeam) {
    // Declared before the audio so that it is destroyed after it: the backend closes while the
    // driver still exists.
    FrameDriver driver;
    DiskAudio audio;
    if (!audio.opened()) GTEST_SKIP() << "no SDL disk audio: " << audio.error();
    // 441 Hz is exactly 100 samples a period; 5 periods make a clip that ends where it starts.
    std::vector<std::int16_t> sine(500);
    // The last sample is about -1005 and the first is 0, so the step across the seam is as large
    // as the steps around the sine's other rising zero crossings.
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * double(i) / 100)));
    auto clip = AudioClip::Load(audio.Write("sine.wav", sine));
    ASSERT_TRUE(clip);

    auto& source = CreateGameObject("music").AddComponent<AudioSource>();
    source.clip = clip;
    source.loop = true;
    source.Play();
    LetTheMixerRun();
    EXPECT_TRUE(source.isPlaying());
    const auto mix = audio.StopAndRead();

    // Between the silence before the voice started and the silence after the device closed, every step must
    // stay a sine's step (the largest is 16000 * 2 * sin(pi / 100) ~ 1005).
    std::size_t first = 0;
    while (first < mix.size() && mix[first] == 0) ++first;
    std::size_t last = mix.size();
    while (last > first && mix[last - 1] == 0) --last;
    // More than 2000 samples are four clip lengths, so the recording must contain several seams.
    // Without this check an almost empty mix could pass the upper limit below.
    ASSERT_GT(last - first, 4 * sine.size()) << "the mixer wrote too little to cross a seam";
    int largestStep = 0;
    std::size_t at = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        const int step = std::abs(int(mix[i]) - int(mix[i - 1]));
        if (step > largestStep) {
            largestStep = step;
            at = i;
        }
    }
    SCOPED_TRACE("largest step at sample " + std::to_string(at - first) + " of " + std::to_string(last - first));
    // A lost, repeated or silent stretch at the seam would generally show up as a step well above
    // 1005; the margin leaves room for rounding in the mixer.
    EXPECT_LT(largestStep, 1100);
    // The lower limit proves that the sine was heard at full strength: at half volume the largest
    // step would be only about 502.
    EXPECT_GT(largestStep, 900);
}

TEST(AudioSdlDisk, MusicIsHeardAndNothingIsSilent) {
    FrameDriver driver;
    {
        // Each recording has its own scope, so the first device is closed and its directory
        // removed before the second opens the same path.
        DiskAudio audio;
        if (!audio.opened()) GTEST_SKIP() << "no SDL disk audio: " << audio.error();
        auto clip = AudioClip::Load(std::string(TERRITORY_SOURCE_DIR) + "/content/sounds/music_loop.wav");
        ASSERT_TRUE(clip);
        auto& source = CreateGameObject("music").AddComponent<AudioSource>();
        source.clip = clip;
        source.volume = 0.7f;
        source.Play();
        LetTheMixerRun();
        const auto mix = audio.StopAndRead();
        int peak = 0;
        for (std::int16_t s : mix) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 2000);
    }
    {
        DiskAudio audio;
        // A failure here is an error and not a skip, because the first block has just shown that
        // the device can be opened.
        ASSERT_TRUE(audio.opened()) << audio.error();
        LetTheMixerRun();
        const auto mix = audio.StopAndRead();
        EXPECT_FALSE(mix.empty());
        // With no source started on this device the samples must be exactly zero; the check that
        // the mix is not empty keeps this loop from passing on no data.
        for (std::int16_t s : mix) ASSERT_EQ(s, 0);
    }
}
