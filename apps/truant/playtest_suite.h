#pragma once
// Runs many playtest scripts, one after the other or on worker processes (truant test --jobs).
#include <functional>
#include <string>
#include <vector>

#include "truant/playtest_runner.h"

namespace truant::playtest {

// The cores this process may run on (at least 1).
int usableCores();

// Told of each script's outcome in the order the scripts were given, as soon as it and
// every one before it are in.
using OutcomeReport = std::function<void(size_t index, const Outcome& outcome)>;

// Runs each script as runScriptFile does (a fresh game and, unless options.dataDir is
// given, a fresh store). With jobs 1 they run here, one after the other; with more, they
// are read and parsed here, then run longest first on that many worker processes forked
// from this one, which must hold no engine and run no other thread. A worker that dies
// fails the script it was running with how it died, and the scripts after it go to the
// others. Returns the outcomes in the scripts' order.
std::vector<Outcome> runScriptFiles(const std::vector<std::string>& scripts, const GameOptions& options, int jobs,
                                    const OutcomeReport& report = {});

}  // namespace truant::playtest
