#include "platform/core/log.h"

#include <cstdio>

#include "platform/core/printable.h"

namespace truant {

std::vector<Log::Entry>& Log::sinks() {
    static std::vector<Entry> s;
    return s;
}

bool& Log::echo() {
    static bool e = true;
    return e;
}

void Log::write(LogLevel level, std::string_view line) {
    std::string text(line);
    // Names in a line may come from files: a terminal sees them escaped.
    if (echo()) std::fprintf(stderr, "[%s] %s\n", logLevelName(level), printable(text).c_str());
    // A sink may add or remove sinks; iterate over a copy.
    auto current = sinks();
    for (auto& e : current) e.sink(level, text);
}

int Log::addSink(Sink sink) {
    static int next = 1;
    sinks().push_back({next, std::move(sink)});
    return next++;
}

void Log::removeSink(int token) {
    auto& s = sinks();
    std::erase_if(s, [&](const Entry& e) { return e.token == token; });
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
