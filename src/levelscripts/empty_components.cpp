#include "levelscripts/empty_components.h"

#include "platform/core/engine.h"

namespace truant {

REGISTER_COMPONENT(box) {}
REGISTER_COMPONENT(timeresume) { field("isTimeTrial", &timeresume::isTimeTrial); }

}  // namespace truant
