/*
 * Stores the object's position plus offset in startP once, when the component starts.
 */
#include "levelcontrol/player_controller.h"

#include "platform/core/registration.h"

namespace truant {

void PlayerController::start() { startP = transform().position() + offset; }

REGISTER_COMPONENT(PlayerController) { FIELDS(animator, MaxRay, offset, startP); }

}  // namespace truant
