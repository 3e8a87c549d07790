#include "levelscripts/scream.h"

#include "platform/engine/engine.h"

namespace truant {

void scream::onTriggerEnter(Collider&) { sound->setActive(true); }

REGISTER_COMPONENT(scream) { field("sound", &scream::sound); }

}  // namespace truant
