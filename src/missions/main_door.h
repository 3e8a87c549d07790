#pragma once
// A door that opens when anything enters its volume and closes 3 seconds after anything
// leaves it: the integer "MainDoor" of its animation controller is `value` when open, 0
// when closed.
#include "platform/core/component.h"
#include "platform/time/routine.h"

namespace truant {

class Animator;
class Collider;

class MainDoor : public Component {
public:
    Ref<Animator> MainDoorAnim;  // run time: on this object or its nearest ancestor with one
    int value = 0;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    Routine Close();
};

}  // namespace truant
