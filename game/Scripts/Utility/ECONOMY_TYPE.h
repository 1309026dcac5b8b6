#pragma once
#include <cstdint>

// The currencies of the economy record, stored as 32-bit integers.
enum class ECONOMY_TYPE : std::int32_t { COIN = 0 };
