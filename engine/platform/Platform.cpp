/*
 * Keeps the data directory and the platform kind in one static state for the whole process. The
 * directory is either set by a caller or asked from SDL at the first read, and then stays until it
 * is set again. Both routes strip trailing separators.
 */
#include "engine/platform/Platform.h"

#include <SDL.h>

#include <string_view>

namespace engine {

namespace {
struct PlatformState {
    std::string dataPath;
    bool dataPathSet = false;
    PlatformKind kind = PlatformKind::Desktop;
};
PlatformState& S() {
    static PlatformState s;
    return s;
}

void SetWithoutTrailingSeparator(std::string& target, std::string_view path) {
    // Stops at one character, so "/" stays "/" while "/data//" becomes "/data".
    std::size_t n = path.size();
    while (n > 1 && (path[n - 1] == '/' || path[n - 1] == '\\')) --n;
    target.assign(path.data(), n);
}
}  // namespace

const std::string& Platform::persistentDataPath() {
    PlatformState& s = S();
    if (!s.dataPathSet) {
        if (char* pref = SDL_GetPrefPath("", "territory")) {
            SetWithoutTrailingSeparator(s.dataPath, pref);
            // SDL allocated this string, so it goes back through SDL_free once copied.
            SDL_free(pref);
        } else {
            s.dataPath = ".";
        }
        s.dataPathSet = true;
    }
    return s.dataPath;
}

void Platform::SetPersistentDataPath(std::string path) {
    SetWithoutTrailingSeparator(S().dataPath, path);
    S().dataPathSet = true;
}

PlatformKind Platform::kind() { return S().kind; }
void Platform::SetKind(PlatformKind k) { S().kind = k; }

bool Platform::ParseKind(const std::string& text, PlatformKind* out) {
    PlatformKind k;
    if (text == "desktop") {
        k = PlatformKind::Desktop;
    } else if (text == "android") {
        k = PlatformKind::Android;
    } else if (text == "ios") {
        k = PlatformKind::IOS;
    } else {
        return false;
    }
    // Unknown text leaves *out untouched; a null out turns the call into a plain check.
    if (out) *out = k;
    return true;
}

}  // namespace engine
