#include "truant/trace.h"

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"

namespace truant::app {

std::string traceLine(uint64_t frame, double unscaledTime, const std::string& event) {
    // Log lines are whatever the game wrote: bytes that are not UTF-8 are replaced, not fatal.
    std::string text = json(event).dump(-1, ' ', false, json::error_handler_t::replace);
    return "{\"frame\": " + std::to_string(frame) + ", \"time\": " + formatNumber(unscaledTime) +
           ", \"event\": " + text + "}";
}

TraceWriter::TraceWriter(Engine& engine, std::ostream& out)
    : out_(out), connection_(engine.onTrace().connect([this](uint64_t frame, double time, const std::string& event) {
          out_ << traceLine(frame, time, event) << '\n';
      })) {}

TraceWriter::~TraceWriter() {
    connection_.disconnect();
    out_.flush();
}

}  // namespace truant::app
