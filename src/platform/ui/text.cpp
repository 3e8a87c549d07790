/*
 * Registers the text component with its string, style and font.
 */
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

REGISTER_COMPONENT(Text) { FIELDS(text, fontSize, color, alignment, font); }

}  // namespace truant
