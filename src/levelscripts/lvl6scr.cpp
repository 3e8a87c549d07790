/*
 * Turns the player's entry into the level's outcome, with one flag choosing which.
 */
#include "levelscripts/lvl6scr.h"

#include "levelcontrol/game_manager.h"
#include "levelscripts/component_on.h"
#include "platform/core/registration.h"
#include "platform/physics/collider.h"

namespace truant {

void Lvl6scr::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != "Player") return;
    // Looked up after the tag test, so other objects entering never reach it.
    GameManager& gm = componentOn<GameManager>(gamemanager);
    if (go)
        gm.onSuccess();
    else
        gm.onFail();
}

REGISTER_COMPONENT(Lvl6scr) { FIELDS(gamemanager, go); }

}  // namespace truant
