/*
 * Starts an animation and leaves the win to a timer.
 */
#include "levelscripts/lvl4scr.h"

#include "levelcontrol/game_manager.h"
#include "levelscripts/component_on.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"

namespace truant {

void Lvl4scr::start() {
    componentOn<Animator>(flaganimator).setEnabled(true);
    // The method is named by a string, so renaming win means changing it here too.
    invoke("win", 12.0);
}

void Lvl4scr::win() { componentOn<GameManager>(gamemanager).onSuccess(); }

REGISTER_COMPONENT(Lvl4scr) {
    FIELDS(gamemanager, flaganimator);
    OPS(win);
}

}  // namespace truant
