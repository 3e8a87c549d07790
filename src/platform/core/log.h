#pragma once
// The engine's log: info, warning and error lines. Every line goes to standard error
// (unless muted, as tests do) and to every sink. Lines are exactly what the caller wrote.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace truant {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void info(std::string_view line) { write(LogLevel::Info, line); }
    static void warning(std::string_view line) { write(LogLevel::Warning, line); }
    static void error(std::string_view line) { write(LogLevel::Error, line); }
    static void write(LogLevel level, std::string_view line);

    // Returns a token for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int token);
    static void setEchoToStderr(bool echo);

private:
    struct Entry {
        int token;
        Sink sink;
    };
    static std::vector<Entry>& sinks();
    static bool& echo();
};

const char* logLevelName(LogLevel level);

}  // namespace truant
