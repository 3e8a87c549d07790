#include "platform/core/engine.h"
#include "platform/core/registration.h"
#include "platform/ui/widgets.h"

namespace truant {

REGISTER_COMPONENT(Text) { FIELDS(text, fontSize, color, alignment, font); }

}  // namespace truant
