#pragma once
// `truant play`: the game in a desktop window (docs/window.md). Without a display it says
// so in one line and runs headless instead.
#include <ostream>
#include <string>
#include <vector>

namespace truant::window {

// `args` are the arguments after "play". Exit status as the other commands: 0, 1, 2.
int runPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace truant::window
