#pragma once
// A small screen for the finger's tests, as a scene file on a 1920 x 1080 canvas (scale 1):
// a button "Go" (its click pings the probe), "Under" covered by "Cover", a hidden "Away",
// a joystick "Area/Knob" (a circle of radius 150 around 750, 750), a pedal and a dropdown
// "Choice" with options a, b, c (a change pings the probe).
#include <filesystem>
#include <string>

namespace truant::fixtures {

// Writes the scene "Touch" into `folder` as touch.json (with `goName` for the button) and
// returns the file.
std::filesystem::path writePointerScene(const std::filesystem::path& folder, const std::string& goName = "Go");

}  // namespace truant::fixtures
