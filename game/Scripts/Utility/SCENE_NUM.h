#pragma once
#include <cstdint>

// The scenes' build indices.
enum class SCENE_NUM : std::int32_t { LOADING_SCENE = 0, GAME_SCENE = 1 };
