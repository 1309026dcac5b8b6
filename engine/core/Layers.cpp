/*
 * Keeps one process-wide table of 32 layer names, built on first use, and turns names into indices
 * or single-bit masks.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {
namespace {
std::array<std::string, 32>& names() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a{};
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed slots are skipped, so an empty name gives -1; for a duplicated name the lowest index
    // wins.
    for (int i = 0; i < 32; ++i)
        if (!names()[i].empty() && names()[i] == name) return i;
    return -1;
}
std::string Layers::LayerToName(int layer) { return layer >= 0 && layer < 32 ? names()[layer] : std::string(); }
void Layers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) names()[layer] = std::move(name);
}
int Layers::GetMask(std::string_view name) {
    const int l = NameToLayer(name);
    // "Water" is layer 4, so its mask is 1 << 4 = 16.
    return l < 0 ? 0 : (1 << l);
}

}  // namespace engine
