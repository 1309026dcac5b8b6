#pragma once
#include <sstream>
#include <string>

#include "engine/base/Log.h"

// Forwards lines to the engine's log in builds that define ENABLE_QEL_LOG; elsewhere the calls compile to nothing.
class QelLog {
public:
    template <class T>
    static void Log([[maybe_unused]] const T& message) {
#ifdef ENABLE_QEL_LOG
        engine::Log::Info(Text(message));
#endif
    }
    template <class T>
    static void LogError([[maybe_unused]] const T& message) {
#ifdef ENABLE_QEL_LOG
        engine::Log::Error(Text(message));
#endif
    }

private:
    template <class T>
    static std::string Text(const T& message) {
        std::ostringstream s;
        s << message;
        return s.str();
    }
};
