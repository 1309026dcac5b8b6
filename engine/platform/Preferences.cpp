/*
 * Keeps integer preferences in an in-memory map backed by one JSON file. Reads and writes both go
 * through Loaded(), which fills the map on first use and again when the data path changes or
 * Reload() clears the flag. A set changes the map first and then rewrites the whole file, so a
 * failed save still leaves the new value readable.
 */
#include "engine/platform/Preferences.h"

#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"

namespace engine {

namespace {
constexpr std::size_t kMaxFileBytes = 1 << 20;

struct Store {
    bool loaded = false;
    std::string path;  // the file the values came from
    std::map<std::string, int, std::less<>> values;
};
Store& S() {
    static Store s;
    return s;
}

bool Parse(const std::vector<std::uint8_t>& bytes, std::map<std::string, int, std::less<>>* out, std::string* why) {
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        *why = "not a JSON object";
        return false;
    }
    // Values gather in a local map, so a file rejected halfway leaves *out untouched.
    std::map<std::string, int, std::less<>> values;
    for (const auto& [key, value] : doc.items()) {
        // The type test comes first because get() throws on a string or object. One bad entry
        // rejects the whole file: 2147483648 is one above the int maximum and fails.
        if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<int>::min() ||
            value.get<std::int64_t>() > std::numeric_limits<int>::max()) {
            *why = "the value of \"" + key + "\" is not a 32-bit integer";
            return false;
        }
        values[key] = static_cast<int>(value.get<std::int64_t>());
    }
    *out = std::move(values);
    return true;
}

Store& Loaded() {
    Store& s = S();
    const std::string path = Platform::persistentDataPath() + Preferences::fileName;
    if (s.loaded && s.path == path) return s;
    // Set before reading, so a missing or damaged file counts as loaded and is not read again on
    // every call.
    s.loaded = true;
    s.path = path;
    s.values.clear();
    std::vector<std::uint8_t> bytes;
    std::string error;
    const auto result = AtomicFile::Read(path, kMaxFileBytes, &bytes, &error);
    if (result == AtomicFile::ReadResult::Missing) return s;
    if (result == AtomicFile::ReadResult::Ok && Parse(bytes, &s.values, &error)) return s;
    const std::string aside = AtomicFile::SetAside(path);
    Log::Warning("preferences: " + path + " cannot be read (" + error + "); starting empty" +
                 (aside.empty() ? std::string() : ", the old file is kept as " + aside));
    return s;
}

void Save(const Store& s) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : s.values) doc[key] = value;
    std::string error;
    // With the replace handler, a key that is not valid UTF-8 is written with substitute
    // characters; the default handler would throw.
    if (!AtomicFile::Write(s.path, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", &error))
        Log::Error("preferences: cannot save (" + error + "); the value is kept for this run");
}
}  // namespace

bool Preferences::HasKey(std::string_view key) {
    const Store& s = Loaded();
    return s.values.find(key) != s.values.end();
}

int Preferences::GetInt(std::string_view key, int defaultValue) {
    const Store& s = Loaded();
    const auto it = s.values.find(key);
    return it == s.values.end() ? defaultValue : it->second;
}

void Preferences::SetInt(std::string_view key, int value) {
    Store& s = Loaded();
    s.values[std::string(key)] = value;
    Save(s);
}

void Preferences::Reload() { S().loaded = false; }

}  // namespace engine
