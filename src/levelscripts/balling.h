#pragma once
// A throw in one step: the thrower's animation, and at once a push along the world's
// forward axis with the strength the button passes.
#include "platform/core/component.h"

namespace truant {

class Rigidbody;

class balling : public Component {
public:
    Ref<GameObject> throwthing;  // has a rigid body
    Ref<GameObject> myplayer;    // its animation controller has the trigger "throw"
    Ref<Rigidbody> rb;           // working: the body of throwthing, fetched when created

    void awake() override;
    void throwobjectwithForce(float pow);
};

}  // namespace truant
