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
};

// Empty when the expectation holds; else what was expected and what was found.
std::optional<std::string> evaluate(const Expectation& e, const Observation& seen);

}  // namespace truant::playtest
