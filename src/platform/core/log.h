#pragma once
// The engine's log: info, warning and error lines. Every line goes to standard error
// (unless muted, as tests do) and to every listener of `lines()`, the log's sinks. Lines
// are exactly what the caller wrote.
#include <string>
#include <string_view>

#include "platform/core/signal.h"

namespace truant {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void info(std::string_view line) { write(LogLevel::Info, line); }
    static void warning(std::string_view line) { write(LogLevel::Warning, line); }
    static void error(std::string_view line) { write(LogLevel::Error, line); }
    static void write(LogLevel level, std::string_view line);

    // The sinks: every line with its level, as written.
    static Signal<LogLevel, const std::string&>& lines();
    static void setEchoToStderr(bool echo);

private:
    static bool& echo();
};

const char* logLevelName(LogLevel level);

}  // namespace truant
