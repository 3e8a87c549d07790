#include "levelscripts/pick2.h"

#include "levelcontrol/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"

namespace truant {

void pick2::onTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != "teacher") return;
    gm->setActive(true);
    task->setActive(false);
    pause->setActive(false);
    nav->setActive(false);
    veh->setActive(false);
    ex->setActive(false);
    Log::info("drop");
}

REGISTER_COMPONENT(pick2) {
    field("count", &pick2::count);
    field("gm", &pick2::gm);
    field("pause", &pick2::pause);
    field("task", &pick2::task);
    field("nav", &pick2::nav);
    field("veh", &pick2::veh);
    field("ex", &pick2::ex);
    field("gm1", &pick2::gm1);
}

}  // namespace truant
