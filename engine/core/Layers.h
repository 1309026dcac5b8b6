#pragma once
#include <string>
#include <string_view>

namespace engine {

// The 32 object layers, with the engine's built-in names and the project's own from content.
class Layers {
public:
    static int NameToLayer(std::string_view name);  // -1 when unknown
    static std::string LayerToName(int layer);
    static void SetName(int layer, std::string name);
    static int GetMask(std::string_view name);  // 0 when unknown
    static constexpr int kAllLayers = -1;
};

}  // namespace engine
