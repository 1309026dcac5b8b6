#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/platform/DateTime.h"

namespace engine {

// The device's local date and time, and the arithmetic the schedulers need on it.
class LocalClock {
public:
    // Now, in local time (Kind::Local); a fixed moment when one was set.
    static DateTime Now();
    static void SetFixedNow(std::optional<DateTime> moment);  // tests: the clock stands at `moment`

    // `t` plus the hours, then the minutes, then the seconds; held to 0001-01-01 .. 9999-12-31 23:59:59.9999999
    // whatever the amounts (no overflow for any int given).
    static DateTime AddClamped(DateTime t, std::int64_t hours, std::int64_t minutes, std::int64_t seconds);

    // "YYYY-MM-DDTHH:MM:SS" (the fraction of a second dropped).
    static std::string ToIsoText(DateTime t);
};

}  // namespace engine
