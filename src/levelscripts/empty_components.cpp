/*
 * Registers two components without behaviour, one of them carrying a single field.
 */
#include "levelscripts/empty_components.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

REGISTER_COMPONENT(box) {}
REGISTER_COMPONENT(timeresume) { FIELDS(isTimeTrial); }

}  // namespace truant
