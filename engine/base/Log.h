#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// The engine's debug log. Lines go to stderr unless a sink is installed (tests capture them).
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    static void Write(LogLevel level, std::string_view line);
    // Returns the previous sink; pass nullptr to restore stderr.
    static Sink SetSink(Sink sink);
    static void SetQuiet(bool quiet);  // suppress Info lines on stderr
};

}  // namespace engine
