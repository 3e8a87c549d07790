#pragma once
// The truant program's commands: run, test, check, schema. Exit status 0 on success,
// 1 when the game, a playtest or a check failed, 2 when the command line is wrong.
#include <ostream>
#include <string>
#include <vector>

namespace truant::app {

// `truant run` plays at most a day of frame time, in at most this many frames.
inline constexpr double kLongestRunSeconds = 86400;
inline constexpr double kMostRunFrames = 1e7;

// `args` are the arguments after the program's name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace truant::app
