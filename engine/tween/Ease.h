#pragma once
#include <optional>
#include <string_view>

namespace engine {

// Easing curves. The numbers are stable: settings store them as integers.
enum class Ease {
    Linear = 0,
    InSine = 1,
    OutSine = 2,
    InOutSine = 3,
    InQuad = 4,
    OutQuad = 5,
    InOutQuad = 6,
    InCubic = 7,
    OutCubic = 8,
    InOutCubic = 9,
    InQuint = 10,
    OutQuint = 11,
    InOutQuint = 12,
    InBack = 13,
    OutBack = 14,
    InOutBack = 15,
    InBounce = 16,
    OutBounce = 17,
    InOutBounce = 18,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Maps linear progress t in [0, 1] to eased progress: 0 at 0 and 1 at 1 for every curve; the back curves leave
// [0, 1] on the way (in-back dips below 0, out-back overshoots 1).
float EaseValue(Ease ease, float t);

std::string_view EaseName(Ease ease);                  // "OutQuad"
std::optional<Ease> ParseEase(std::string_view name);  // the inverse; nullopt for an unknown name

}  // namespace engine
