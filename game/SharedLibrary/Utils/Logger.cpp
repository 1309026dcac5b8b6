/*
 * Wraps text in rich-text tags and times named tasks, keeping each start in a map and subtracting
 * it from a replaceable clock when asked.
 */
#include "game/SharedLibrary/Utils/Logger.h"

#include <charconv>

namespace kit::Utils {
namespace {
// A function-local static is built on first use, so the hook is ready even for a call made during
// another file's static initialisation.
std::function<Logger::Clock::time_point()>& clockHook() {
    static std::function<Logger::Clock::time_point()> hook;
    return hook;
}
const char* ColorName(LogColor c) {
    switch (c) {
        case LogColor::Red: return "Red";
        case LogColor::Yellow: return "Yellow";
        case LogColor::Blue: return "Blue";
        case LogColor::Orange: return "Orange";
        case LogColor::Black: return "Black";
        case LogColor::White: return "White";
        case LogColor::Green: return "Green";
    }
    // Reached by a value cast from outside the enum, which leaves the colour name blank.
    return "";
}
// The shortest text that reads back as the same double.
std::string ShortestDecimal(double v) {
    // The shortest form of a double takes at most 24 characters, so 64 cannot run out and res.ec
    // needs no check.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}
}  // namespace

std::map<std::string, Logger::Clock::time_point>& Logger::_timesDictionary() {
    static std::map<std::string, Clock::time_point> times;
    return times;
}

void Logger::SetClock(std::function<Clock::time_point()> now) { clockHook() = std::move(now); }
Logger::Clock::time_point Logger::Now() { return clockHook() ? clockHook()() : Clock::now(); }

std::string Logger::Color(const std::string& str, LogColor clr) {
    return std::string("<color=") + ColorName(clr) + ">" + str + "</color>";
}
std::string Logger::Size(const std::string& str, std::int32_t size) {
    return "<size=" + std::to_string(size) + ">" + str + "</size>";
}

void Logger::SetTime(const std::string& name) {
    Log("Task starts: " + name);
    _timesDictionary()[name] = Now();
}

std::string Logger::ShowTimeDifference(const std::string& name) {
    const auto& times = _timesDictionary();
    const auto it = times.find(name);
    if (it == times.end()) return name + " is not set before!";
    // Converted to fractional seconds: a start 1500 ms ago prints as 1.5.
    const double seconds = std::chrono::duration<double>(Now() - it->second).count();
    return "Task finished: " + name + " - Time " + ShortestDecimal(seconds);
}

}  // namespace kit::Utils
