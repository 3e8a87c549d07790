#include "levelscripts/empty_components.h"

#include "platform/core/engine.h"
#include "platform/core/registration.h"

namespace truant {

REGISTER_COMPONENT(box) {}
REGISTER_COMPONENT(timeresume) { FIELDS(isTimeTrial); }

}  // namespace truant
