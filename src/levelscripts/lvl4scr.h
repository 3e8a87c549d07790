#pragma once
// Level 4: the flag's animation starts with the level, and the level is won 12 seconds later.
#include "platform/core/component.h"

namespace truant {

class Lvl4scr : public Component {
public:
    Ref<GameObject> gamemanager;   // holds the GameManager
    Ref<GameObject> flaganimator;  // has an animation controller

    void start() override;
    void win();
};

}  // namespace truant
