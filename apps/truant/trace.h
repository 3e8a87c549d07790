#pragma once
// The trace: one JSON object per line, {"frame": N, "time": SECONDS, "event": "TEXT"},
// with the time in unscaled seconds and numbers in their shortest exact form.
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/core/signal.h"

namespace truant {
class Engine;
}

namespace truant::app {

std::string traceLine(uint64_t frame, double unscaledTime, const std::string& event);

// Writes every trace event of `engine` to `out` while it lives.
class TraceWriter {
public:
    TraceWriter(Engine& engine, std::ostream& out);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

private:
    std::ostream& out_;
    ScopedConnection connection_;
};

}  // namespace truant::app
