#pragma once
// A playtest's finger (docs/playtest.md): `touch OBJECT`, `touch X Y`, `drag OBJECT DX DY
// [over SECONDS]` and `release`. The finger is on a screen of the reference resolution,
// 1920 x 1080, headless and in the window alike, and presses the canvases' widgets as the
// window's pointer does (truant/finger.h): the joystick follows it, a pedal is held while
// it is down, a press and a release on a button clicks it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "truant/playtest_script.h"

namespace truant {
class Engine;
}

namespace truant::playtest {

bool isPointerCommand(std::string_view name);

// Reads the words after the command's name into `c`; returns the mistake, empty if none.
std::string parsePointerCommand(const std::string& name, const std::vector<Token>& words, Command& c);

// Runs the command; `runFrame` runs one frame of `frameTime` seconds (a drag over time
// runs frames). Returns why it failed, empty when it did not.
std::string runPointerCommand(Engine& engine, const Command& c, double frameTime,
                              const std::function<void()>& runFrame);

}  // namespace truant::playtest
