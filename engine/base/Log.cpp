/*
 * Sends log lines to an installed sink or else to stderr.
 */
#include "engine/base/Log.h"

#include <cstdio>

namespace engine {
namespace {
Log::Sink& sink() {
    // Created on first use, so logging works even while other files' statics are being built.
    static Log::Sink s;
    return s;
}
bool& quiet() {
    static bool q = false;
    return q;
}
}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
    // A sink gets every line, Info included; quiet affects stderr alone.
    if (sink()) {
        sink()(level, line);
        return;
    }
    if (level == LogLevel::Info && quiet()) return;
    const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
    // The length is passed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(line.size()), line.data());
}

Log::Sink Log::SetSink(Sink s) {
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void Log::SetQuiet(bool q) { quiet() = q; }

}  // namespace engine
