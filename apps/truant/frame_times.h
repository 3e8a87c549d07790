#pragma once
// What frames cost: the median and the slow tail of the time each frame took.
#include <string>
#include <vector>

namespace truant::app {

// The nearest-rank percentile `p` (0.5 the median, 0.99 the 99th) of `seconds`; 0 when empty.
double percentile(std::vector<double> seconds, double p);

// "frame time over N frames: median X µs, 99th percentile Y µs".
std::string frameTimesLine(const std::vector<double>& seconds);

}  // namespace truant::app
