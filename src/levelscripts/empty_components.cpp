#include "levelscripts/empty_components.h"

#include "platform/engine/engine.h"

namespace truant {

REGISTER_COMPONENT(box) {}
REGISTER_COMPONENT(timeresume) { field("isTimeTrial", &timeresume::isTimeTrial); }

}  // namespace truant
