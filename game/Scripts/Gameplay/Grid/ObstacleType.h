/*
 * Kinds of obstacle a cell can carry; only Breakable counts hits.
 */
#pragma once

enum class ObstacleType : int {
    None = 0,
    Breakable = 1,
    Unbreakable = 2,
};
