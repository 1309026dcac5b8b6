#pragma once
#include <string>
#include <string_view>

namespace engine {

// Chooses where sound goes: "null" (nothing is played; clip lengths still count) or "sdl" (SDL2_mixer).
class AudioBackend {
public:
    static bool Open(std::string_view name, std::string* error);
    static void Close();
    static std::string_view current();
};

}  // namespace engine
