#pragma once
#include <cstdint>

// The player's progress, saved in "/playerData.dat".
class PlayerData {
public:
    explicit PlayerData(std::int32_t currentLevelId) : currentLevelId(currentLevelId) {}

    std::int32_t currentLevelId = 1;
};
