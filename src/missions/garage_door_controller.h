#pragma once
// A garage door that opens while the player is in front of it, on foot or in the vehicle
// as the level's player state says, and closes when the player leaves. It drives the
// integer "door" of the door's animation controller: 1 open, 0 closed.
#include "platform/core/component.h"

namespace truant {

class Animator;
class Collider;
class LevelManager;

class GarageDoorController : public Component {
public:
    Ref<Transform> GarageDoor;
    Ref<Animator> anim;    // run time: the controller on the door's object
    Ref<LevelManager> LM;  // run time

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    // The player on foot while the level says on foot, or the vehicle while it says riding.
    bool relevant(Collider& other);
};

}  // namespace truant
