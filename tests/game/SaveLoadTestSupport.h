/*
 * Gives the save tests a private data folder and a way to write expected files byte by byte.
 * TempDataDir points the platform at a new folder and waits for the save writer before it looks at
 * files. Bytes appends numbers and strings in the file's layout, and the golden functions chain
 * those calls into whole records. Tests compare these with what the game saved, or write them to
 * disk for the game to load.
 */
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/SaveWriter.h"

// A fresh, empty persistent data dir for one test; removed afterwards.
class TempDataDir {
public:
    TempDataDir() {
        std::random_device rd;
        // Memory-backed when the system has it: saves flush to the disk, which only costs time here.
        const std::filesystem::path shm("/dev/shm");
        const std::filesystem::path base =
            std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        engine::SaveWriter::Flush();  // nothing of an earlier test lands here
        // Two random numbers keep test processes that run side by side out of each other's
        // folders.
        dir_ = base / ("territory-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        // The path must be set before Reload, or the preference store would be refreshed while the
        // old folder is still current.
        engine::Platform::SetPersistentDataPath(dir_.string());
        engine::Preferences::Reload();
    }
    ~TempDataDir() {
        // Pending saves are finished first, so none is written while the folder is being removed.
        // The error code keeps a failed removal from throwing out of the destructor. The platform
        // path is not set back.
        engine::SaveWriter::Flush();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A copy would remove the same folder a second time, perhaps while the other object still uses
    // it.
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    // `name` as the file store spells it ("/economy.dat").
    std::filesystem::path PathOf(std::string_view name) const {
        // The leading slash has to go: joining a folder with "/economy.dat" would give that
        // absolute path and drop the folder.
        return dir_ / std::string(name.substr(name.starts_with('/') ? 1 : 0));
    }
    bool Exists(std::string_view name) const {
        Settle();
        return std::filesystem::exists(PathOf(name));
    }
    // A missing file reads as no bytes, just like an empty one; use Exists to tell them apart.
    std::vector<std::uint8_t> Read(std::string_view name) const {
        Settle();
        std::ifstream f(PathOf(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // Goes straight to the disk, past the save writer, and replaces the old content.
    void Write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream f(PathOf(name), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Remove(std::string_view name) const { std::filesystem::remove(PathOf(name)); }
    // Files of the dir, by name.
    std::vector<std::string> Files() const {
        Settle();
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Marks every file as written long ago, so a later rewrite shows in its time.
    void AgeAllFiles() const {
        Settle();
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        for (const auto& e : std::filesystem::directory_iterator(dir_)) std::filesystem::last_write_time(e.path(), old);
    }
    bool WrittenSinceAged(std::string_view name) const {
        Settle();
        const auto age = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(PathOf(name));
        return age < std::chrono::hours(1);
    }

private:
    // The dir as the game left it: the saves it handed over are written.
    static void Settle() { engine::SaveWriter::Flush(); }

    std::filesystem::path dir_;
};

// Builds expected file bytes in the format's own terms.
class Bytes {
public:
    Bytes& U8(std::initializer_list<int> bytes) {
        // Keeps the low eight bits of each int, which also lets bools pass as 0 or 1.
        for (int b : bytes) b_.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }
    Bytes& I32(std::int32_t v) { return Raw(static_cast<std::uint32_t>(v), 4); }
    Bytes& U64(std::uint64_t v) { return Raw(v, 8); }
    Bytes& Str(std::string_view s) {
        std::uint32_t n = static_cast<std::uint32_t>(s.size());
        // Writes the length in groups of seven bits, lowest first, with the top bit set while more
        // follow. A length of 200 becomes C8 01. The loop runs at least once, so an empty string
        // still gets its zero byte.
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            b_.push_back(static_cast<std::uint8_t>(n ? (b | 0x80) : b));
        } while (n);
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Append(const std::vector<std::uint8_t>& more) {
        b_.insert(b_.end(), more.begin(), more.end());
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return b_; }
    operator const std::vector<std::uint8_t>&() const { return b_; }  // NOLINT

private:
    Bytes& Raw(std::uint64_t v, int n) {
        // Lowest byte first on any machine, since it shifts the value and does not copy its
        // memory. For n = 4, -1 gives FF FF FF FF.
        for (int i = 0; i < n; ++i) b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> b_;
};

namespace golden {

inline constexpr std::string_view kModule = "Territory, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kCore = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

struct EconomyNames {
    std::string module, map, comparer, pairs, pair;
};

// The key type sits inside the argument list, which in turn sits inside the map and pair names.
// One changed character also changes the length prefixes, so these strings must match exactly.
inline EconomyNames OurNames() {
    const std::string key = "[ECONOMY_TYPE, " + std::string(kModule) + "]";
    const std::string args = "[" + key + ",[System.Int32, " + std::string(kCore) + "]]";
    return {std::string(kModule), "System.Collections.Generic.Dictionary`2" + args,
            "System.Collections.Generic.EnumEqualityComparer`1[" + key + "]",
            "System.Collections.Generic.KeyValuePair`2" + args + "[]",
            "System.Collections.Generic.KeyValuePair`2" + args};
}

inline Bytes Start(std::string_view module) {
    Bytes b;
    // Common opening of the golden files. It announces object 1 as the root and declares the
    // module as library 2; the records below rely on both numbers.
    b.U8({0x00}).I32(1).I32(-1).I32(1).I32(0);
    b.U8({0x0C}).I32(2).Str(module);
    return b;
}

inline std::vector<std::uint8_t> Preference(bool bgm, bool sfx, bool vibration, std::string_view module = kModule) {
    Bytes b = Start(module);
    b.U8({0x05}).I32(1).Str("PreferenceData").I32(3).Str("isBgmOn").Str("isSfxOn").Str("isVibrationOn");
    // One byte per member in each group, in the order of the names. A new member therefore needs a
    // name, a byte in both groups, a value and a higher count.
    b.U8({0, 0, 0}).U8({1, 1, 1}).I32(2);
    b.U8({bgm, sfx, vibration}).U8({0x0B});
    return b;
}

inline std::vector<std::uint8_t> Player(std::int32_t level, std::string_view module = kModule) {
    Bytes b = Start(module);
    // Same shape as above with one member; the type byte is 8 for this 32-bit number, 1 for the
    // switches and 13 for the moment in Meta.
    b.U8({0x05}).I32(1).Str("PlayerData").I32(1).Str("currentLevelId").U8({0}).U8({8}).I32(2);
    b.I32(level).U8({0x0B});
    return b;
}

inline std::vector<std::uint8_t> Meta(std::uint64_t dateData, std::string_view module = kModule) {
    Bytes b = Start(module);
    b.U8({0x05}).I32(1).Str("GameMetaData").I32(1).Str("freeLuckySpinTime").U8({0}).U8({13}).I32(2);
    b.U64(dateData).U8({0x0B});
    return b;
}

struct EconomyEntry {
    // The key is the currency's number; COIN is 0.
    std::int32_t key, value;
};

inline std::vector<std::uint8_t> Economy(std::vector<EconomyEntry> entries, std::int32_t version = 1,
                                         std::int32_t hashSize = 3, const EconomyNames& n = OurNames()) {
    Bytes b = Start(n.module);
    b.U8({0x05}).I32(1).Str("EconomyData").I32(1).Str("economyData").U8({3}).Str(n.map).I32(2);
    // The record holds a reference to object 3, the map, which follows. The map refers in the same
    // way to 4, its comparer, and 5, the array of pairs.
    b.U8({0x09}).I32(3);
    b.U8({0x04}).I32(3).Str(n.map).I32(4).Str("Version").Str("Comparer").Str("HashSize").Str("KeyValuePairs");
    b.U8({0, 3, 0, 3}).U8({8}).Str(n.comparer).U8({8}).Str(n.pairs);
    b.I32(version).U8({0x09}).I32(4).I32(hashSize).U8({0x09}).I32(5);
    b.U8({0x04}).I32(4).Str(n.comparer).I32(0);
    // The count comes before the pairs, so an empty list gives an array of length 0 that is still
    // well formed.
    b.U8({0x07}).I32(5).U8({0}).I32(1).I32(static_cast<std::int32_t>(entries.size())).U8({3}).Str(n.pair);
    // Ids 1 to 5 are taken. Each pair uses two, written as negatives: -6 and -7 for the first, -8
    // and -9 for the second.
    std::int32_t id = 6;
    for (const EconomyEntry& e : entries) {
        b.U8({0x04})
            .I32(-id++)
            .Str(n.pair)
            .I32(2)
            .Str("key")
            .Str("value")
            .U8({4, 0})
            .Str("ECONOMY_TYPE")
            .I32(2)
            .U8({8});
        b.U8({0x05}).I32(-id++).Str("ECONOMY_TYPE").I32(1).Str("value__").U8({0}).U8({8}).I32(2).I32(e.key);
        // The amount follows the nested key object, so the last pair's amount stands right before
        // the end marker.
        b.I32(e.value);
    }
    b.U8({0x0B});
    return b;
}

}  // namespace golden
