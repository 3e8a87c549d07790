#pragma once
// The expectations of playtest scripts (`expect`, and `until`'s condition): each looks at
// the game and the trace without changing either.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "truant/playtest_script.h"

namespace truant {
class Engine;
}

namespace truant::playtest {

struct TraceEvent {
    uint64_t frame;
    std::string text;
};

// What an expectation looks at: the game, and the trace events since the last `mark`.
struct Observation {
    Engine& engine;
    const std::vector<TraceEvent>& events;
    int markLine = 0;  // 0 before the first mark
    // False when only whether it holds is asked: the words of a failure may be left out
    // (a wait asks each frame, and for the words once, when it gives up).
    bool explain = true;
};

// Empty when the expectation holds; else what was expected and what was found.
std::optional<std::string> evaluate(const Expectation& e, const Observation& seen);

// What a wait on the trace has looked at so far, so that each event is matched once
// however long the wait: the events before `scanned`, and what they gave.
struct TraceProgress {
    size_t scanned = 0;
    long long matches = 0;  // seen, not-seen, count: the events that matched
    size_t inOrder = 0;     // order: how many of its patterns were found, in order
};

// Whether the expectation looks at the trace alone (seen, not-seen, count, order).
bool looksAtTraceAlone(Check check);
// Whether such an expectation holds over `events`, which are those `progress` saw and
// more; it matches only the ones after `progress.scanned`. What evaluate says, sooner.
bool traceHolds(const Expectation& e, const std::vector<TraceEvent>& events, TraceProgress& progress);

}  // namespace truant::playtest
