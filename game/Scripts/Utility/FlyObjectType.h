#pragma once
#include <cstdint>

// The reward kinds that can fly as icons.
enum class FlyObjectType : std::int32_t { Coins = 0 };
