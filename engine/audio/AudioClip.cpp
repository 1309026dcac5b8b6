/*
 * Finds the length, sample rate and channel count of a WAV or Ogg Vorbis file from its headers,
 * without decoding any sound. Load reads the whole file into memory, picks a reader by the first
 * four bytes and builds a clip only if that reader succeeds. Failures leave a message with the
 * path in the caller's error string and yield a null clip. A static initializer registers Load
 * with Assets, and a clip that is destroyed tells the current audio device to forget it.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/detail/AudioDevice.h"
#include "engine/content/Assets.h"

namespace engine {

namespace {

// Content reads clips through the audio module's loader.
[[maybe_unused]] const bool clipLoaderInstalled = [] {
    // The bool exists only so that this runs during static initialization.
    Assets::SetClipLoader([](const std::string& path, std::string* error) { return AudioClip::Load(path, error); });
    return true;
}();

// Little-endian: the bytes 44 AC 00 00 (hex) give 44100. The top byte is widened to unsigned
// first, since shifting a promoted int by 24 could reach the sign bit. The caller checks that the
// bytes exist.
std::uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint64_t U64(const unsigned char* p) { return U32(p) | (std::uint64_t(U32(p + 4)) << 32); }

// Valid only when a reader returned true; a reader that fails may already have filled some fields.
struct Header {
    float length = 0;
    int frequency = 0;
    int channels = 0;
};

// Always returns false, so a reader can report and leave in one statement; error may be null.
bool Fail(std::string* error, const std::string& path, const std::string& what) {
    if (error) *error = path + ": " + what;
    return false;
}

// RIFF/WAVE: walks the chunks for "fmt " and "data"; the length is the data bytes over the byte rate.
bool ReadWav(const std::vector<unsigned char>& b, const std::string& path, Header* h, std::string* error) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return Fail(error, path, "not a RIFF/WAVE file");
    std::size_t pos = 12;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    bool haveFmt = false;
    // Requiring a whole 8-byte chunk header also keeps body within the buffer, so the subtraction
    // for available can't wrap.
    while (pos + 8 <= b.size()) {
        const unsigned char* c = b.data() + pos;
        const std::uint32_t size = U32(c + 4);
        const std::size_t body = pos + 8;
        const std::size_t available = b.size() - body;
        if (std::memcmp(c, "fmt ", 4) == 0) {
            // Both the declared size and the bytes present must cover the fields read below, the
            // last of which ends at c + 21.
            if (size < 16 || available < 16) return Fail(error, path, "damaged format chunk");
            h->channels = U16(c + 10);
            h->frequency = static_cast<int>(U32(c + 12));
            byteRate = U32(c + 16);
            blockAlign = U16(c + 20);
            haveFmt = true;
        } else if (std::memcmp(c, "data", 4) == 0) {
            // The length needs the byte rate and block size, so the format chunk has to come
            // first.
            if (!haveFmt) return Fail(error, path, "data chunk before the format chunk");
            if (byteRate == 0 || blockAlign == 0 || h->channels == 0 || h->frequency <= 0)
                return Fail(error, path, "unusable format (no byte rate, channels or frequency)");
            // A writer that streamed the file may leave the size open; the bytes present count then.
            const std::uint64_t bytes = std::min<std::uint64_t>(size, available);
            // A partial last sample frame is not counted. With 4-byte frames at 176400 bytes per
            // second, 352802 bytes are cut to 352800, which gives 2 s. Both divisors were checked
            // for zero above.
            h->length = static_cast<float>(static_cast<double>(bytes - bytes % blockAlign) / byteRate);
            return true;
        }
        // Chunks are padded to an even length, so a size of 5 takes 6 bytes. The sum is 64-bit so
        // that a huge declared size can't wrap and send the walk backwards.
        const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1u);
        if (next > b.size()) break;
        pos = static_cast<std::size_t>(next);
    }
    return Fail(error, path, haveFmt ? "no data chunk" : "no format chunk");
}

// Ogg Vorbis: the sample rate from the identification header, the length from the last page's granule
// position (the count of samples per channel at the end of the stream).
bool ReadOgg(const std::vector<unsigned char>& b, const std::string& path, Header* h, std::string* error) {
    // 27 bytes is the fixed part of an Ogg page header; the check also keeps the backward scan
    // below within the buffer.
    if (b.size() < 27 || std::memcmp(b.data(), "OggS", 4) != 0) return Fail(error, path, "not an Ogg file");
    static const unsigned char ident[] = {0x01, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto it = std::search(b.begin(), b.end(), std::begin(ident), std::end(ident));
    // The last field read, the sample rate, ends 16 bytes after the start of the match.
    if (it == b.end() || static_cast<std::size_t>(b.end() - it) < 16)
        return Fail(error, path, "no Vorbis identification header");
    const unsigned char* id = &*it;
    h->channels = id[11];
    h->frequency = static_cast<int>(U32(id + 12));
    // A rate too large for an int turns negative in the cast and is rejected here too.
    if (h->channels == 0 || h->frequency <= 0) return Fail(error, path, "unusable Vorbis header");
    std::uint64_t granule = 0;
    bool found = false;
    // Goes back one byte at a time from the last place a page header fits, because pages start at
    // no fixed alignment. The first usable match is thus the one nearest the end.
    for (std::size_t pos = b.size() >= 27 ? b.size() - 27 : 0;; --pos) {
        if (std::memcmp(b.data() + pos, "OggS", 4) == 0) {
            granule = U64(b.data() + pos + 6);
            // All bits set marks a page on which no packet ends; it carries no position, so the
            // search goes on to an earlier page.
            if (granule != ~std::uint64_t{0}) {
                found = true;
                break;
            }
        }
        // Tested before the decrement, since pos is unsigned and would wrap below 0.
        if (pos == 0) break;
    }
    if (!found) return Fail(error, path, "no Ogg page with a sample position");
    // A granule of 88200 at 44100 Hz gives 2 s.
    h->length = static_cast<float>(static_cast<double>(granule) / h->frequency);
    return true;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::string path, float lengthSeconds, int frequency, int channels)
    : name_(std::move(name)), path_(std::move(path)), length_(lengthSeconds), frequency_(frequency),
      channels_(channels) {}

AudioClip::~AudioClip() { detail::CurrentAudioDevice().ForgetClip(*this); }

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& fullPath, std::string* error) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        Fail(error, fullPath, "cannot open the sound file");
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Header h;
    std::string ext = std::filesystem::path(fullPath).extension().string();
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    bool ok = false;
    // The content decides, so WAV data in a file named .ogg still loads. The extension only
    // selects the error wording.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        ok = ReadOgg(bytes, fullPath, &h, error);
    else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
        ok = ReadWav(bytes, fullPath, &h, error);
    else
        Fail(error, fullPath, ext == ".ogg" || ext == ".wav" ? "damaged sound file" : "not a WAV or OGG file");
    if (!ok) return nullptr;
    // The clip is named after the file without folder or extension: sounds/hit.wav becomes hit.
    return std::make_shared<AudioClip>(std::filesystem::path(fullPath).stem().string(), fullPath, h.length, h.frequency,
                                       h.channels);
}

// Makes a mono clip with an empty path and no file behind it. A negative length becomes 0, and on
// the null device such a voice has ended as soon as it starts, unless it loops.
std::shared_ptr<AudioClip> AudioClip::CreateSilent(std::string name, float lengthSeconds, int frequency) {
    return std::make_shared<AudioClip>(std::move(name), std::string{}, lengthSeconds < 0 ? 0 : lengthSeconds, frequency,
                                       1);
}

}  // namespace engine
