#pragma once
#include "engine/platform/DateTime.h"

// The meta record, saved in "/gameMetaData.dat".
class GameMetaData {
public:
    GameMetaData();

    engine::DateTime freeLuckySpinTime;
};
