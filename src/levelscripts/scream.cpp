/*
 * Shows one object on entry and never hides it again itself.
 */
#include "levelscripts/scream.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void scream::onTriggerEnter(Collider&) { sound->setActive(true); }

REGISTER_COMPONENT(scream) { FIELDS(sound); }

}  // namespace truant
