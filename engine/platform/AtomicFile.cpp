/*
 * Replaces, reads and sets aside whole files with POSIX calls. Write builds the new content in
 * path + ".tmp", forces it to disk, renames it over the target and then syncs the folder; because
 * of that order no half-written file stands under the target's name. Once the temporary file is
 * open, each failure path of Write removes it. Results come back as return values, with a message
 * in the optional error string.
 */
#include "engine/platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {
// Returns false in every case, so a caller can return it directly. It reads errno, so it has to
// run before any close or unlink that may change it.
bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

// The new name is part of the folder's own data, so the folder needs its own fsync. Failures are
// ignored because the file is already in place by then. A bare name such as "save.dat" has an
// empty parent, which means ".".
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

bool AtomicFile::Write(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "cannot create " + temp);
    std::size_t done = 0;
    // write may accept less than it was offered: if 6000 of 10000 bytes go through, the next pass
    // offers the 4000 from offset 6000. An empty span skips the loop and gives an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const bool ok = Fail(error, "cannot write " + temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return ok;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const bool ok = Fail(error, "cannot flush " + temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return ok;
    }
    if (::close(fd) != 0) {
        const bool ok = Fail(error, "cannot close " + temp);
        ::unlink(temp.c_str());
        return ok;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const bool ok = Fail(error, "cannot replace " + path);
        ::unlink(temp.c_str());
        return ok;
    }
    SyncFolder(folder);
    return true;
}

bool AtomicFile::Write(const std::string& path, const std::string& text, std::string* error) {
    return Write(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

AtomicFile::ReadResult AtomicFile::Read(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* out,
                                        std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT) return ReadResult::Missing;
        Fail(error, "cannot open " + path);
        return ReadResult::Failed;
    }
    errno = 0;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        // Checked before the chunk is appended, so the buffer never holds more than maxBytes. With
        // maxBytes 5000 the first 4096 bytes pass and a second full chunk makes 8192, hence
        // TooLarge; a file of exactly 5000 is accepted.
        if (bytes.size() + n > maxBytes) {
            std::fclose(f);
            if (error) *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            return ReadResult::TooLarge;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk) break;
    }
    const bool failed = std::ferror(f) != 0;
    // Kept because fclose may overwrite errno before Fail reads it.
    const int readErrno = errno;
    std::fclose(f);
    if (failed) {
        errno = readErrno;
        Fail(error, "cannot read " + path);
        return ReadResult::Failed;
    }
    *out = std::move(bytes);
    return ReadResult::Ok;
}

std::string AtomicFile::SetAside(const std::string& path) {
    constexpr int kMaxAside = 1000;
    for (int n = 1; n <= kMaxAside; ++n) {
        const std::string aside = path + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
        // A hard link never replaces a file of that name; where the file system has none, a rename to a free
        // name does the same.
        bool moved = false;
        if (::link(path.c_str(), aside.c_str()) == 0) {
            moved = ::unlink(path.c_str()) == 0;
        } else if (errno == EEXIST) {
            continue;
        } else {
            std::error_code ec;
            // A failed check counts as a taken name, because rename would replace an existing file
            // silently.
            if (std::filesystem::exists(aside, ec) || ec) continue;
            moved = ::rename(path.c_str(), aside.c_str()) == 0;
        }
        if (!moved) return {};
        SyncFolder(std::filesystem::path(path).parent_path());
        return aside;
    }
    return {};
}

void AtomicFile::RemoveLeftover(const std::string& path) { ::unlink((path + ".tmp").c_str()); }

}  // namespace engine
