#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "engine/platform/DateTime.h"

// Small shared functions and values: coin amounts in short form and the pointer in screen and world space.
class Statics {
public:
    static constexpr float goldenAspect = 0.5625f;
    static constexpr engine::DateTime resetDateTime = engine::DateTime::FromCivil(2000, 1, 1, 12, 0, 0);
    static constexpr std::int32_t freeSpinResetTime = 86400;

    // "#,0" below 10,000, then "0.##k", "0.#k", "0.##M", "0.#M"; "," groups digits, "." is the decimal point.
    static std::string FormatNumber(std::int64_t num);
    // The pointer in screen pixels (mouse first, else the first touch, else the origin), z 0.
    static engine::Vector3 GetMousePos();
    // The pointer in world space through the main camera, plus the offset; z is the offset's z.
    static engine::Vector3 GetMouseWorldPos(const engine::Vector3& mouseOffset);
};
