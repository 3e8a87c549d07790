#pragma once
// Holds an animation open: it sets the bool "open" on its own object's animation controller
// when it first runs and again every frame.
#include "platform/core/component.h"

namespace truant {

class Animator;

class open : public Component {
public:
    Ref<Animator> anim;     // working: the one on its own object, from the first run
    Ref<Transform> player;  // working; nothing reads it

    void start() override;
    void update() override;
};

}  // namespace truant
