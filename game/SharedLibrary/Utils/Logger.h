#pragma once
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace kit::Utils {

enum class LogColor : std::int32_t { Red = 0, Yellow = 1, Blue = 2, Orange = 3, Black = 4, White = 5, Green = 6 };
enum class LogStyle : std::int32_t { Normal = 0, Bold = 1, Italic = 2 };

struct LoggerProbe;

// Log lines styled with rich-text tags, and named task timers. This build writes no line: each call forms its
// text and drops it (the forms are returned, for whoever wants to see them); the timers' bookkeeping runs.
class Logger {
public:
    using Clock = std::chrono::system_clock;

    // Italic and Bold take the text form of `log` once and wrap it; any other style forms nothing and does not
    // convert `log` at all. Colour and size are accepted and not applied. A null pointer's text form is empty.
    template <class T>
    static std::string Log(const T& log, LogColor color = LogColor::White, LogStyle style = LogStyle::Normal,
                           std::int32_t size = 12) {
        (void)color;
        (void)size;
        if (style == LogStyle::Italic) return Italic(TextOf(log));
        if (style == LogStyle::Bold) return Bold(TextOf(log));
        return {};
    }
    static void LogError(std::string_view log) { (void)log; }

    // Starts or restarts the timer of that name.
    static void SetTime(const std::string& name);
    // The line "Task finished: <name> - Time <seconds>" measured from the timer's start, which stays; for a
    // name never started, "<name> is not set before!".
    static std::string ShowTimeDifference(const std::string& name);

    // The local clock the timers read (tests set their own; nullptr restores the system clock).
    static void SetClock(std::function<Clock::time_point()> now);

private:
    friend struct LoggerProbe;
    template <class T>
    static std::string TextOf(const T& log) {
        if constexpr (std::is_pointer_v<T> && !std::is_convertible_v<T, std::string_view>) {
            return log ? TextOf(*log) : std::string();
        } else if constexpr (std::is_convertible_v<T, std::string_view>) {
            if constexpr (std::is_pointer_v<T>) {
                if (!log) return {};
            }
            return std::string(std::string_view(log));
        } else if constexpr (requires {
                                 { log.ToString() } -> std::convertible_to<std::string>;
                             }) {
            return log.ToString();
        } else {
            std::ostringstream out;
            out << log;
            return out.str();
        }
    }
    static std::string Bold(const std::string& str) { return "<b>" + str + "</b>"; }
    static std::string Italic(const std::string& str) { return "<i>" + str + "</i>"; }
    static std::string Color(const std::string& str, LogColor clr);
    static std::string Size(const std::string& str, std::int32_t size);
    static Clock::time_point Now();

    static std::map<std::string, Clock::time_point>& _timesDictionary();
};

}  // namespace kit::Utils
