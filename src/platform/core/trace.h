#pragma once
// The trace: what the game did, event by event, for the runner and playtests. Every log
// line is an event too, as "<level> <line>". Listeners get the frame, the unscaled time
// and the event's text.
#include <cstdint>
#include <string>

#include "platform/core/signal.h"
#include "platform/time/clock.h"

namespace truant {

class Trace {
public:
    using Events = Signal<uint64_t, double, const std::string&>;

    explicit Trace(const Clock& clock);

    void write(const std::string& event) { events_.raise(clock_.frameCount, clock_.unscaledTime, event); }
    Events& events() { return events_; }
    // From here on nothing is traced: whoever listened may be gone (an engine that stops).
    void close() { events_.disconnectAll(); }

private:
    const Clock& clock_;
    Events events_{"trace sink"};
    ScopedConnection fromLog_;
};

}  // namespace truant
