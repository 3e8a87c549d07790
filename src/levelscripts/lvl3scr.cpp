/*
 * Runs a timed opening as a routine, so start returns at once and the steps follow after one wait.
 */
#include "levelscripts/lvl3scr.h"

#include "levelcontrol/level_start_cutscene.h"
#include "levelscripts/component_on.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"

namespace truant {

void Lvl3scr::start() { startRoutine(startg()); }

Routine Lvl3scr::startg() {
    co_await waitSeconds(12.0);
    componentOn<Animator>(teacher).setEnabled(false);
    // The quiz object becomes active only after the wait.
    quizgame->setActive(true);
    componentOn<LevelStartCutscene>(cam).setEnabled(true);
}

REGISTER_COMPONENT(Lvl3scr) { FIELDS(quizgame, teacher, cam); }

}  // namespace truant
