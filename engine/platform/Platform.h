#pragma once
#include <string>

namespace engine {

enum class PlatformKind { Desktop, Android, IOS };

// Where the application keeps its files, and which platform it plays.
class Platform {
public:
    // The persistent data dir without a trailing separator: --data-dir, or SDL's preference path.
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    static PlatformKind kind();
    static void SetKind(PlatformKind k);
    static bool ParseKind(const std::string& text, PlatformKind* out);
};

}  // namespace engine
