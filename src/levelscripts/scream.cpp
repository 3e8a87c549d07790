#include "levelscripts/scream.h"

#include "platform/core/engine.h"
#include "platform/core/registration.h"

namespace truant {

void scream::onTriggerEnter(Collider&) { sound->setActive(true); }

REGISTER_COMPONENT(scream) { FIELDS(sound); }

}  // namespace truant
