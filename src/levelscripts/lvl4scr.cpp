#include "levelscripts/lvl4scr.h"

#include "levelcontrol/game_manager.h"
#include "levelscripts/component_on.h"
#include "platform/animation/animator.h"

namespace truant {

void Lvl4scr::start() {
    componentOn<Animator>(flaganimator).setEnabled(true);
    invoke("win", 12.0);
}

void Lvl4scr::win() { componentOn<GameManager>(gamemanager).onSuccess(); }

REGISTER_COMPONENT(Lvl4scr) {
    field("gamemanager", &Lvl4scr::gamemanager);
    field("flaganimator", &Lvl4scr::flaganimator);
    op("win", &Lvl4scr::win);
}

}  // namespace truant
