/*
 * Forwards each log line to the trace as an event, its level name in front.
 */
#include "platform/core/trace.h"

#include "platform/core/log.h"

namespace truant {

Trace::Trace(const Clock& clock)
    : clock_(clock), fromLog_(Log::lines().connect([this](LogLevel level, const std::string& line) {
          write(std::string(logLevelName(level)) + " " + line);
      })) {}

}  // namespace truant
