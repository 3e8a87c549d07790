#pragma once
// What to say when a path names no object: where the path stops matching, and the
// nearest name there ("did you mean"), so that a script written for a scene that has
// changed since (an object renamed) says what changed.
#include <string>

namespace truant {
class Engine;
}

namespace truant::app {

// `no object at "A/B/C": "A/B" has no child "C" (did you mean "Cc"?)`
std::string noObjectAt(const Engine& engine, const std::string& path);

}  // namespace truant::app
