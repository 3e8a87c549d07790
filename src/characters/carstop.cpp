#include "characters/carstop.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"

namespace truant {

void carstop::start() { startRoutine(hold()); }

Routine carstop::hold() {
    car->getComponent<Rigidbody>().require().drag = 100.0f;
    if (cam) cam->gameObject().setActive(true);
    co_await waitSeconds(time);
    if (cam) cam->gameObject().setActive(false);
    // Always the drag of a free roll, whatever the body had before.
    car->getComponent<Rigidbody>().require().drag = 0.05f;
}

REGISTER_COMPONENT(carstop) { FIELDS(car, time, cam); }

}  // namespace truant
