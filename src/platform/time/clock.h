#pragma once
#include <cstdint>

namespace truant {

// Frame times the clock takes: a shorter one counts as 0 (rounding noise and denormals
// are no time step), a longer one as the longest. A frame runs at most
// kMaxFixedStepsPerFrame fixed steps; the whole steps beyond are dropped.
inline constexpr double kShortestFrameSeconds = 1e-6;
inline constexpr double kLongestFrameSeconds = 3600.0;
inline constexpr int kMaxFixedStepsPerFrame = 50;

// The game clock, advanced once per frame by the frame duration the front end (or a
// test) passes in. Game time is real time times the global time scale.
struct Clock {
    double time = 0.0;               // game time since start
    double unscaledTime = 0.0;       // real time since start
    double deltaTime = 0.0;          // this frame, game time
    double unscaledDeltaTime = 0.0;  // this frame, real time
    double timeScale = 1.0;
    double fixedDeltaTime = 0.02;
    double fixedTime = 0.0;
    double fixedAccumulator = 0.0;
    uint64_t frameCount = 0;  // the frame being run; 0 before the first
};

}  // namespace truant
