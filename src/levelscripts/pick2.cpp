/*
 * Reacts to an entry by tag, swapping which scene objects are active.
 */
#include "levelscripts/pick2.h"

#include "levelcontrol/game_manager.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"

namespace truant {

void pick2::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != "teacher") return;
    // Nothing here reverses these states, so a repeated entry sets them again and adds another log
    // line.
    gm->setActive(true);
    task->setActive(false);
    pause->setActive(false);
    nav->setActive(false);
    veh->setActive(false);
    ex->setActive(false);
    Log::info("drop");
}

REGISTER_COMPONENT(pick2) { FIELDS(count, gm, pause, task, nav, veh, ex, gm1); }

}  // namespace truant
