#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Whole-file reads and writes for saved data.
class AtomicFile {
public:
    // Writes a temporary file in the target's folder, flushes it to the disk and renames it over the target, so
    // the target is always either the old whole file or the new whole file. Creates the folder when missing.
    static bool Write(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    static bool Write(const std::string& path, const std::string& text, std::string* error = nullptr);

    enum class ReadResult { Ok, Missing, TooLarge, Failed };
    // Reads the whole file, refusing one larger than maxBytes without reading it.
    static ReadResult Read(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* out,
                           std::string* error = nullptr);

    // Moves a file aside as "<path>.bad", or "<path>.bad.2", ".bad.3"... when that name is taken (an earlier
    // file set aside is never replaced); returns the new path, or empty on failure.
    static std::string SetAside(const std::string& path);
    // Removes the temporary file an interrupted Write of `path` left behind.
    static void RemoveLeftover(const std::string& path);
};

}  // namespace engine
