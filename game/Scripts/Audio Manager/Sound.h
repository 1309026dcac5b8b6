#pragma once
#include <cstdint>

// The sound-effect ids; content names them by number.
enum class Sound : std::int32_t {
    ButtonClick = 0,
    LevelWin = 1,
    LevelLost = 2,
    GridPlaceable = 3,
    BuildingCardShow = 4,
    BuildingPlaced = 5,
};
