/*
 * Turns trigger events into the door's animation integer: each handler first asks relevant, then
 * writes 1 or 0. No flag is kept here, as the animator's integer itself records whether the door
 * is open.
 */
#include "missions/garage_door_controller.h"

#include "levelcontrol/level_manager.h"
#include "missions/chain.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"

namespace truant {

namespace {
constexpr const char* kDoor = "door";
}

void GarageDoorController::start() {
    anim = GarageDoor->gameObject().getComponent<Animator>();
    LM = levelManagerTagged("LevelManager");
}

bool GarageDoorController::relevant(Collider& other) {
    if (!LM) LM = levelManagerTagged("LevelManager");
    const std::string& tag = other.gameObject().tag();
    PlayerState state = LM->PlayerCurrentState;
    // Tag and state must agree: a vehicle in the volume while the player is on foot matches
    // neither pair.
    return (tag == "Player" && state == PlayerState::onFoot) ||
           (tag == "PlayerVehicle" && state == PlayerState::onRide);
}

void GarageDoorController::onTriggerEnter(Collider& other) {
    if (!relevant(other)) return;
    if (anim->getInteger(kDoor) == 1) return;
    anim->setInteger(kDoor, 1);
    Log::info("enter");
}

void GarageDoorController::onTriggerStay(Collider& other) {
    if (!relevant(other)) return;
    // Written without a test, so a player who changes between foot and vehicle inside the volume,
    // with no new enter event, still opens the door.
    anim->setInteger(kDoor, 1);
    Log::info("stay");
}

void GarageDoorController::onTriggerExit(Collider& other) {
    if (!relevant(other)) return;
    if (anim->getInteger(kDoor) == 0) return;
    anim->setInteger(kDoor, 0);
    Log::info("exit");
}

REGISTER_COMPONENT(GarageDoorController) { FIELDS(GarageDoor, anim, LM); }

}  // namespace truant
