#pragma once
#include <cstdint>

namespace engine {

// A moment as the save files store it: 100-nanosecond ticks since 0001-01-01 00:00:00 in the low 62 bits and
// the kind (0 unspecified, 1 universal, 2 local) in the top 2 bits.
struct DateTime {
    enum class Kind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    static constexpr std::uint64_t TicksMask = 0x3FFF'FFFF'FFFF'FFFFull;

    std::uint64_t dateData = 0;

    constexpr std::int64_t Ticks() const { return static_cast<std::int64_t>(dateData & TicksMask); }
    constexpr unsigned KindBits() const { return static_cast<unsigned>(dateData >> 62); }
    friend constexpr bool operator==(const DateTime&, const DateTime&) = default;

    static constexpr DateTime FromTicks(std::int64_t ticks, Kind kind = Kind::Unspecified) {
        return DateTime{static_cast<std::uint64_t>(ticks) | (static_cast<std::uint64_t>(kind) << 62)};
    }
    // A calendar date and time of day (proleptic Gregorian).
    static constexpr DateTime FromCivil(int year, int month, int day, int hour, int minute, int second,
                                        Kind kind = Kind::Unspecified) {
        return FromTicks(DaysSinceEpoch(year, month, day) * TicksPerDay +
                             (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * TicksPerSecond,
                         kind);
    }

private:
    static constexpr std::int64_t DaysSinceEpoch(int y, int m, int d) {
        // Days from 0001-01-01, counting in years that start in March so the leap day falls last.
        const std::int64_t yy = m <= 2 ? y - 1 : y;
        const std::int64_t era = yy / 400;
        const std::int64_t yoe = yy - era * 400;
        const std::int64_t mp = (m + 9) % 12;
        const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
        const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 306;  // 0000-03-01 is day -306 from 0001-01-01
    }
};

static_assert(DateTime::FromCivil(1, 1, 1, 0, 0, 0).Ticks() == 0);
static_assert(DateTime::FromCivil(2000, 1, 1, 12, 0, 0).Ticks() == 630'823'248'000'000'000);
static_assert(DateTime::FromCivil(9999, 12, 31, 23, 59, 59).Ticks() + 9'999'999 == DateTime::MaxTicks);

}  // namespace engine
