/*
 * Supplies local time as a DateTime in 100-nanosecond ticks, steps it without leaving the calendar
 * range and prints it as ISO text. A fixed moment, while set, replaces the system clock in Now,
 * and the engine's reset clears it. The split of ticks into calendar fields serves the text form.
 */
#include "engine/platform/LocalClock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/core/Systems.h"

namespace engine {

namespace {
std::optional<DateTime> fixedNow;

class LocalClockSystem final : public EngineSystem {
public:
    LocalClockSystem() : EngineSystem(720) {}
    void Reset() override { fixedNow.reset(); }
};
LocalClockSystem localClockSystem;

struct Civil {
    std::int64_t year;
    int month, day, hour, minute, second;
};

// The inverse of DateTime::FromCivil's day count, in the same March-based years.
Civil CivilOf(std::int64_t ticks) {
    std::int64_t days = ticks / DateTime::TicksPerDay;
    std::int64_t secondsOfDay = (ticks % DateTime::TicksPerDay) / DateTime::TicksPerSecond;
    const std::int64_t z = days + 306;  // days from 0000-03-01
    // 146097 days make up 400 Gregorian years, after which the calendar repeats. Tick 0 gives z =
    // 306 and era 0, and comes out below as 0001-01-01.
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    // The corrections take out the leap days so that dividing by 365 gives the year. Day 1460, the
    // leap day that ends the fourth year, gives (1460 - 1) / 365 = 3 and so stays in that year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0, which puts the leap day last. Day 31 gives (155 + 2) / 153 = 1,
    // which is April, and the day below is 31 - 31 + 1 = 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a March-based year, so they belong to the next calendar year.
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year,
            month,
            day,
            static_cast<int>(secondsOfDay / 3600),
            static_cast<int>(secondsOfDay / 60 % 60),
            static_cast<int>(secondsOfDay % 60)};
}
}  // namespace

DateTime LocalClock::Now() {
    if (fixedNow) return *fixedNow;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto fraction = duration_cast<nanoseconds>(now - system_clock::from_time_t(seconds)).count() / 100;
    const DateTime whole = DateTime::FromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                               local.tm_min, local.tm_sec, DateTime::Kind::Local);
    // The conversion to time_t may round up, which makes the fraction negative; it then counts as
    // 0.
    return DateTime::FromTicks(whole.Ticks() + (fraction > 0 ? fraction : 0), DateTime::Kind::Local);
}

void LocalClock::SetFixedNow(std::optional<DateTime> moment) { fixedNow = moment; }

DateTime LocalClock::AddClamped(DateTime t, std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
    // Each step is held to the range, as a calendar that ends at both sides holds it. An amount beyond the
    // whole range is cut to it first, so the sum below fits in 64 bits.
    auto add = [](std::int64_t ticks, std::int64_t amount, std::int64_t unitSeconds) {
        const std::int64_t unitTicks = unitSeconds * DateTime::TicksPerSecond;
        // The first whole number of units that exceeds the range, 87,649,416 for hours. Larger
        // amounts are replaced before the multiplication, which could otherwise overflow.
        const std::int64_t limit = DateTime::MaxTicks / unitTicks + 1;
        const std::int64_t delta = amount > limit    ? DateTime::MaxTicks + 1
                                   : amount < -limit ? -DateTime::MaxTicks - 1
                                                     : amount * unitTicks;
        const std::int64_t r = ticks + delta;
        return r < 0 ? 0 : r > DateTime::MaxTicks ? DateTime::MaxTicks : r;
    };
    std::int64_t ticks = t.Ticks();
    // The order matters because each step is clamped by itself: from 0001-01-01 00:00, -1 hour and
    // +5 minutes stop at 00:00 first and end at 00:05.
    ticks = add(ticks, hours, 3600);
    ticks = add(ticks, minutes, 60);
    ticks = add(ticks, seconds, 1);
    return DateTime::FromTicks(ticks, static_cast<DateTime::Kind>(t.KindBits()));
}

std::string LocalClock::ToIsoText(DateTime t) {
    const Civil c = CivilOf(t.Ticks());
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(c.year), c.month, c.day,
                  c.hour, c.minute, c.second);
    return text;
}

}  // namespace engine
