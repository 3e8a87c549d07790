#pragma once
// Collects the engine's trace events for the front-end tests.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace truant::testing {

class TraceCapture {
public:
    explicit TraceCapture(Engine& e)
        : connection_(
              e.onTrace().connect([this](uint64_t, double, const std::string& event) { events.push_back(event); })) {}
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    int count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    // Position of the first such event, or -1.
    int indexOf(const std::string& event) const {
        auto it = std::find(events.begin(), events.end(), event);
        return it == events.end() ? -1 : static_cast<int>(it - events.begin());
    }
    std::vector<std::string> events;

private:
    ScopedConnection connection_;
};

}  // namespace truant::testing
