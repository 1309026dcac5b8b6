/*
 * Eight 45-degree sectors of travel, by which a troop's eyes are chosen.
 */
#pragma once

enum class MovementDirections : int {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpLeft = 4,
    UpRight = 5,
    DownLeft = 6,
    DownRight = 7,
};
