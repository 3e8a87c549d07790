#include "levelcontrol/player_controller.h"

namespace truant {

void PlayerController::start() { startP = transform().position() + offset; }

REGISTER_COMPONENT(PlayerController) {
    field("animator", &PlayerController::animator);
    field("MaxRay", &PlayerController::MaxRay);
    field("offset", &PlayerController::offset);
    field("startP", &PlayerController::startP);
}

}  // namespace truant
