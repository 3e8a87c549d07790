#pragma once
// A timed self-removal, whatever its name says: removes its object `destroytime` seconds
// of game time after it first runs.
#include "platform/core/component.h"

namespace truant {

class Lookat : public Component {
public:
    int destroytime = 0;  // seconds

    void start() override;
    // Removes this component's object from the scene.
    void dest();
};

}  // namespace truant
