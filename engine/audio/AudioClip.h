#pragma once
#include <memory>
#include <string>

namespace engine {

// A sound as content: a WAV or OGG file, with its length known whatever the backend (the null backend plays
// nothing, but a clip still lasts as long as its file says).
class AudioClip {
public:
    AudioClip(std::string name, std::string path, float lengthSeconds, int frequency, int channels);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Reads the file's header for its length; null with a one-line reason when it is missing or damaged.
    static std::shared_ptr<AudioClip> Load(const std::string& fullPath, std::string* error = nullptr);
    // A clip without a file: silent, of the given length (tests, placeholders).
    static std::shared_ptr<AudioClip> CreateSilent(std::string name, float lengthSeconds, int frequency = 44100);

    const std::string& name() const { return name_; }  // file name without folder and extension
    const std::string& path() const { return path_; }  // empty for a clip without a file
    float length() const { return length_; }           // seconds
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }

private:
    std::string name_;
    std::string path_;
    float length_ = 0;
    int frequency_ = 0;
    int channels_ = 0;
};

}  // namespace engine
