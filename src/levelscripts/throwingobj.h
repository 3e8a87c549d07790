#pragma once
// A throw in two steps: the button starts the thrower's animation, then `throww` puts the
// object in the hand, releases it to physics and pushes it along the thrower's facing. The
// object's capsule collider is off from the release for 0.01 s, so it clears the thrower.
#include "platform/core/component.h"
#include "platform/time/routine.h"

namespace truant {

class Rigidbody;

class throwingobj : public Component {
public:
    Ref<GameObject> throwthing;  // has a rigid body and a capsule collider
    Ref<Transform> target;       // nothing reads it
    Ref<Transform> hamd;         // the thrower's hand
    Ref<GameObject> myplayer;    // its animation controller has the trigger "throw"
    Ref<Rigidbody> rb;           // working: the body of throwthing, fetched when created

    void awake() override;
    void throwobjectwithForce(float pow);  // `pow` is not used
    void throww();
    Routine wait();
};

}  // namespace truant
