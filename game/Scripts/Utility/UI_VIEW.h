/*
 * Numbers three views from 0 as 32-bit integers.
 */
#pragma once
#include <cstdint>

enum class UI_VIEW : std::int32_t { DECK = 0, BATTLE = 1, SKILL = 2 };
