/*
 * Reduces a list of frame durations in seconds to a one-line summary in microseconds.
 */
#include "truant/frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace truant::app {

// Taken by value because nth_element reorders the list.
double percentile(std::vector<double> seconds, double p) {
    if (seconds.empty()) return 0.0;
    // For 5 samples the median has rank ceil(2.5) = 3, index 2. A rank below 1 is raised to 1, so
    // p = 0 gives the smallest sample.
    const double rank = std::ceil(p * static_cast<double>(seconds.size()));
    const size_t i = std::min(seconds.size() - 1, static_cast<size_t>(std::max(rank, 1.0)) - 1);
    std::nth_element(seconds.begin(), seconds.begin() + static_cast<std::ptrdiff_t>(i), seconds.end());
    return seconds[i];
}

std::string frameTimesLine(const std::vector<double>& seconds) {
    if (seconds.empty()) return "frame time over 0 frames: none";
    char line[160];
    std::snprintf(line, sizeof line, "frame time over %zu frames: median %.2f µs, 99th percentile %.2f µs",
                  seconds.size(), percentile(seconds, 0.5) * 1e6, percentile(seconds, 0.99) * 1e6);
    return line;
}

}  // namespace truant::app
