#pragma once
#include <string>
#include <string_view>

namespace engine {

// The device's key-value store of integers: one file in the persistent data dir, rewritten atomically on
// every set. A damaged file gives an empty store and is kept beside it as "<file>.bad".
class Preferences {
public:
    static inline const std::string fileName = "/preferences.json";

    static bool HasKey(std::string_view key);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);

    // Forgets what was read; the next call reads the file again (a new data dir, tests).
    static void Reload();
};

}  // namespace engine
