#include "levelscripts/changeenv.h"

#include "platform/engine/engine.h"
#include "platform/physics/collider.h"

namespace truant {

// Each such entry arranges another swap.
void changeenv::onTriggerEnter(Collider& other) {
    const std::string& tag = other.gameObject().tag();
    if (tag == "Player" || tag == "PlayerVehicle") invoke("st", 0.5);
}

void changeenv::st() {
    env1->setActive(false);
    env2->setActive(true);
}

REGISTER_COMPONENT(changeenv) {
    field("tagname", &changeenv::tagname);
    field("env1", &changeenv::env1);
    field("env2", &changeenv::env2);
    op("st", &changeenv::st);
}

}  // namespace truant
