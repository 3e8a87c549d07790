#include "platform/core/log.h"

#include <cstdio>

#include "platform/core/printable.h"

namespace truant {

Signal<LogLevel, const std::string&>& Log::lines() {
    // Never destroyed: lines may still be written while the program's statics go.
    static auto* sinks = new Signal<LogLevel, const std::string&>("log sink");
    return *sinks;
}

bool& Log::echo() {
    static bool e = true;
    return e;
}

void Log::write(LogLevel level, std::string_view line) {
    std::string text(line);
    // Names in a line may come from files: a terminal sees them escaped.
    if (echo()) std::fprintf(stderr, "[%s] %s\n", logLevelName(level), printable(text).c_str());
    lines().raise(level, text);
}

void Log::setEchoToStderr(bool e) { echo() = e; }

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "log";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "log";
}

}  // namespace truant
