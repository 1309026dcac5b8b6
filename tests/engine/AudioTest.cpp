/*
 * Tests sound loading and playback without a sound device. Helper functions assemble WAV and Ogg
 * files byte by byte, a temporary folder holds them, and the loader must report length, rate and
 * channels, or refuse with a reason. The playback tests use the null backend and step a
 * FrameDriver by hand, so a voice ends after a known number of frames. The backend choice and the
 * journal are reached through static calls and outlive a single test, which is why the journal is
 * cleared before its entries are counted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioJournal.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// Writes the low byte first, as both file formats need, whatever the host's byte order: 0x1234
// becomes 34 12. Bits above the sixteenth are dropped.
void Put16(std::vector<unsigned char>& b, std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
// The low half goes first, so 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so a shorter name has to be padded by the
// caller, as in "fmt " with its trailing blank.
void PutTag(std::vector<unsigned char>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}

// The defaults let a case name just the fields it changes. Designated initialisers must follow the
// declaration order, so moving a field breaks the cases below.
struct WavSpec {
    int rate = 44100;
    int channels = 1;
    int bits = 16;
    // Counts bytes, not samples: one second of 16-bit mono at 44100 Hz is 88200.
    std::uint32_t dataBytes = 0;
    std::uint32_t declaredDataBytes = 0;  // 0: the real size
    bool listChunkFirst = false;          // an odd-sized chunk before "fmt ", padded to even
    bool withData = true;
};

std::vector<unsigned char> MakeWav(const WavSpec& s) {
    std::vector<unsigned char> b;
    PutTag(b, "RIFF");
    // The overall RIFF size stays 0, so the cases built here also need a loader that does not
    // depend on it.
    Put32(b, 0);
    PutTag(b, "WAVE");
    if (s.listChunkFirst) {
        PutTag(b, "LIST");
        // The chunk declares 3 bytes but 4 follow, because RIFF chunks are padded to an even
        // length. A reader that skips just 3 would look for "fmt " one byte too early.
        Put32(b, 3);
        b.insert(b.end(), {'a', 'b', 'c', 0});
    }
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(s.channels));
    Put32(b, static_cast<std::uint32_t>(s.rate));
    // Bytes for one sample across the channels: 8-bit stereo gives 2 * 8 / 8 = 2, and at 22050 Hz
    // the byte rate becomes 44100.
    const std::uint32_t block = static_cast<std::uint32_t>(s.channels * s.bits / 8);
    Put32(b, static_cast<std::uint32_t>(s.rate) * block);
    Put16(b, block);
    Put16(b, static_cast<std::uint32_t>(s.bits));
    if (s.withData) {
        PutTag(b, "data");
        // Header and body may disagree here, which is how a file with an unfinished size field is
        // imitated.
        Put32(b, s.declaredDataBytes ? s.declaredDataBytes : s.dataBytes);
        b.insert(b.end(), s.dataBytes, 0);
    }
    return b;
}

// An Ogg stream as far as the header reader needs it: the Vorbis identification packet on the first page and a
// last page carrying the final sample position.
std::vector<unsigned char> MakeOgg(int rate, int channels, std::uint64_t samples) {
    std::vector<unsigned char> b;
    // Appends one page to b. The body is stored as a single segment whose length is one byte, so
    // it must stay under 255 bytes; the bodies used here have 30 and 40.
    auto page = [&b](std::uint64_t granule, const std::vector<unsigned char>& body) {
        PutTag(b, "OggS");
        b.push_back(0);
        b.push_back(0);
        Put32(b, static_cast<std::uint32_t>(granule & 0xffffffffu));
        Put32(b, static_cast<std::uint32_t>(granule >> 32));
        Put32(b, 1);  // serial
        Put32(b, 0);  // sequence
        Put32(b, 0);  // checksum (not checked)
        b.push_back(1);
        b.push_back(static_cast<unsigned char>(body.size()));
        b.insert(b.end(), body.begin(), body.end());
    };
    // Identification packet of 30 bytes: type and name (7), version (4), channels (1), rate (4),
    // and 14 bytes for the bit rates, block sizes and framing, left at zero.
    std::vector<unsigned char> ident = {0x01, 'v', 'o', 'r', 'b', 'i', 's'};
    Put32(ident, 0);
    ident.push_back(static_cast<unsigned char>(channels));
    Put32(ident, static_cast<std::uint32_t>(rate));
    ident.insert(ident.end(), 14, 0);
    page(0, ident);
    // A middle page with half the position. A reader that took the first position after the header
    // would report 1.5 s for the 3 s file.
    page(samples / 2, std::vector<unsigned char>(40, 7));
    page(samples, std::vector<unsigned char>(40, 9));
    return b;
}

// Folder that lives as long as the test's local variable. The process id keeps parallel test
// processes apart, but two instances in one process would share the folder, and the first to go
// would delete it for both.
class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("audio_test_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload is used so that a failed removal does not throw out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // The stream is closed when the function returns, so the caller can open the path at once and
    // find the whole file.
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        const fs::path p = path_ / name;
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::string PathOf(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

AudioSource& MakeSource(const char* name) {
    auto& go = CreateGameObject(name);
    return go.AddComponent<AudioSource>();
}

}  // namespace

TEST(AudioClipLoad, KnowsTheLengthOfEveryReadableFile) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        float seconds;
        int rate;
        int channels;
    };
    // Expected seconds are data bytes / (rate * channels * bits / 8): 88200 / 88200 = 1, 22050 /
    // 44100 = 0.5, 4000 / 16000 = 0.25.
    const Case cases[] = {
        {"mono16.wav", MakeWav({.rate = 44100, .dataBytes = 88200}), 1.0f, 44100, 1},
        {"stereo8.wav", MakeWav({.rate = 22050, .channels = 2, .bits = 8, .dataBytes = 22050}), 0.5f, 22050, 2},
        {"padded.wav", MakeWav({.rate = 8000, .dataBytes = 4000, .listChunkFirst = true}), 0.25f, 8000, 1},
        // A writer that never closed the file leaves the data size open: the bytes present count.
        {"open_size.wav", MakeWav({.rate = 1000, .dataBytes = 1000, .declaredDataBytes = 0xffffffffu}), 0.5f, 1000, 1},
        {"empty.wav", MakeWav({.rate = 44100, .dataBytes = 0}), 0.0f, 44100, 1},
        {"tune.ogg", MakeOgg(48000, 2, 48000 * 3), 3.0f, 48000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto clip = AudioClip::Load(dir.Write(c.name, c.bytes), &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_FLOAT_EQ(clip->length(), c.seconds);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->name(), fs::path(c.name).stem().string());
    }
}

TEST(AudioClipLoad, RefusesMissingAndDamagedFilesWithAReason) {
    TempDir dir;
    std::vector<unsigned char> truncatedFmt = MakeWav({.dataBytes = 10});
    // The first 12 bytes are the RIFF header and the next 8 the chunk header, so the cut at 26
    // leaves 6 of the 16 format bytes.
    truncatedFmt.resize(26);
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    // The Ogg case is a bare page header with a segment count of zero, so it starts like a real
    // stream but holds no packet.
    const Case cases[] = {
        {"missing file", dir.PathOf("nothing.wav"), "cannot open"},
        {"text file", dir.Write("notes.wav", {'h', 'e', 'l', 'l', 'o'}), "damaged sound file"},
        {"no data chunk", dir.Write("nodata.wav", MakeWav({.withData = false})), "no data chunk"},
        {"cut format chunk", dir.Write("cut.wav", truncatedFmt), "format"},
        {"ogg without vorbis", dir.Write("bad.ogg", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "Vorbis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(AudioClip::Load(c.path, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The path has to be in the message as well as the reason, so that a failed load can be
        // traced to its file.
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
}

TEST(AudioClipLoad, ReadsTheShippedSounds) {
    // The macro comes from the build and points at the source tree, so the test does not depend on
    // the working directory.
    const std::string root = std::string(TERRITORY_SOURCE_DIR) + "/content/sounds/";
    std::string error;
    auto music = AudioClip::Load(root + "music_loop.wav", &error);
    ASSERT_TRUE(music) << error;
    EXPECT_NEAR(music->length(), 10.0f, 1e-4f);
    for (const char* name :
         {"button_click", "level_win", "level_lost", "grid_placeable", "building_card_show", "building_placed"}) {
        SCOPED_TRACE(name);
        auto clip = AudioClip::Load(root + name + ".wav", &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_GT(clip->length(), 0.05f);
        EXPECT_LT(clip->length(), 2.0f);
    }
}

TEST(AudioSourceNull, MainVoiceEndsAfterTheClipUnlessItLoops) {
    FrameDriver driver;  // 1/64 s frames; the null backend counts the clip's length
    auto clip = AudioClip::CreateSilent("half", 0.5f);
    AudioSource& once = MakeSource("once");
    AudioSource& looped = MakeSource("looped");
    once.clip = clip;
    looped.clip = clip;
    looped.loop = true;
    once.Play();
    looped.Play();
    // The clip ends at 32/64 s. Checking one frame before and one after leaves open on which side
    // of the exact boundary the voice stops.
    driver.Step(31);  // 31/64 s
    EXPECT_TRUE(once.isPlaying());
    driver.Step(2);  // 33/64 s
    EXPECT_FALSE(once.isPlaying());
    driver.StepSeconds(3);
    EXPECT_TRUE(looped.isPlaying());
    once.Play();  // playing again restarts from the beginning
    EXPECT_TRUE(once.isPlaying());
}

TEST(AudioSourceNull, OneShotsOverlapAndStopEndsEveryVoice) {
    FrameDriver driver;
    AudioSource& source = MakeSource("sfx");
    auto shortClip = AudioClip::CreateSilent("short", 0.25f);
    auto longClip = AudioClip::CreateSilent("long", 1.0f);
    source.PlayOneShot(shortClip);
    source.PlayOneShot(longClip);
    EXPECT_EQ(source.ActiveVoiceCount(), 2);
    EXPECT_FALSE(source.isPlaying());  // one-shots are not the main voice
    // Half a second is past the 0.25 s clip and short of the 1 s clip, so one voice of the two is
    // left.
    driver.StepSeconds(0.5f);
    EXPECT_EQ(source.ActiveVoiceCount(), 1);
    source.Stop();
    EXPECT_EQ(source.ActiveVoiceCount(), 0);

    // Stop has just emptied the source, so a new voice is needed for the deactivation to have
    // something to silence.
    source.PlayOneShot(longClip);
    source.gameObject().SetActive(false);  // deactivating silences the source
    EXPECT_EQ(source.ActiveVoiceCount(), 0);
    source.PlayOneShot(longClip);  // an inactive source plays nothing
    EXPECT_EQ(source.ActiveVoiceCount(), 0);
}

TEST(AudioSourceNull, PlayOnAwakeStartsTheClipEachTimeTheSourceIsEnabled) {
    FrameDriver driver;
    // Declared outside the braces because the checks come after the batch has closed and the
    // creation steps have run.
    Ref<AudioSource> source;
    {
        CreationBatch batch;  // settings are in place before the source's creation steps run
        source = MakeSource("ambience");
        source->clip = AudioClip::CreateSilent("wind", 2.0f);
        source->playOnAwake = true;
    }
    EXPECT_TRUE(source->isPlaying());
    source->gameObject().SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    source->gameObject().SetActive(true);
    EXPECT_TRUE(source->isPlaying());
}

TEST(AudioSourceNull, JournalHoldsWhatWasAskedWithTheEffectiveVolume) {
    FrameDriver driver;
    // Entries from earlier tests would otherwise shift the indexes and the count checked below.
    AudioJournal::Clear();
    AudioSource& source = MakeSource("music");
    auto clip = AudioClip::CreateSilent("tune", 4.0f);
    source.clip = clip;
    source.volume = 0.5f;
    source.loop = true;
    source.Play();
    source.PlayOneShot(clip, 0.5f);
    source.mute = true;
    driver.Step();  // volume and mute reach the backend at the end of the frame
    source.Stop();

    const auto& events = AudioJournal::events();
    // Four entries and no more: setting volume and loop before Play adds none of its own.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, AudioEvent::Kind::Play);
    EXPECT_EQ(events[0].clip, "tune");
    EXPECT_FLOAT_EQ(events[0].volume, 0.5f);
    EXPECT_TRUE(events[0].loop);
    EXPECT_EQ(events[1].kind, AudioEvent::Kind::PlayOneShot);
    // Source volume times the call's own scale: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(events[1].volume, 0.25f);
    EXPECT_EQ(events[2].kind, AudioEvent::Kind::Volume);
    // Mute is reported as an effective volume of 0, while the source's own volume setting is still
    // 0.5.
    EXPECT_FLOAT_EQ(events[2].volume, 0.0f);
    EXPECT_EQ(events[3].kind, AudioEvent::Kind::Stop);
    EXPECT_EQ(events[3].sourceObject, "music");
}

TEST(AudioSourceNull, PlayingWithoutAClipIsAMissingReference) {
    FrameDriver driver;
    AudioSource& source = MakeSource("empty");
    EXPECT_THROW(source.Play(), MissingReference);
    EXPECT_THROW(source.PlayOneShot(nullptr), MissingReference);
}

TEST(AudioBackendChoice, NullByDefaultAndUnknownNamesRefused) {
    EXPECT_EQ(AudioBackend::current(), "null");
    std::string error;
    EXPECT_FALSE(AudioBackend::Open("speakers", &error));
    EXPECT_NE(error.find("speakers"), std::string::npos);
    // A refused name must not block a later valid one, and the test ends with the same backend it
    // began with.
    EXPECT_TRUE(AudioBackend::Open("null", &error));
    EXPECT_EQ(AudioBackend::current(), "null");
}
