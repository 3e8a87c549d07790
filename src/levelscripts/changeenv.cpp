/*
 * Reacts to a tagged collider entering by scheduling a swap of two objects.
 */
#include "levelscripts/changeenv.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"

namespace truant {

// Each such entry arranges another swap.
void changeenv::onTriggerEnter(Collider& other) {
    const std::string& tag = other.gameObject().tag();
    // st is called by its name as a string, so renaming it means changing this too.
    if (tag == "Player" || tag == "PlayerVehicle") invoke("st", 0.5);
}

void changeenv::st() {
    env1->setActive(false);
    env2->setActive(true);
}

REGISTER_COMPONENT(changeenv) {
    FIELDS(tagname, env1, env2);
    OPS(st);
}

}  // namespace truant
