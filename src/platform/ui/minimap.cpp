/*
 * Registers the minimap component with its two references as fields.
 */
#include "platform/ui/minimap.h"

#include "platform/core/registration.h"

namespace truant {

REGISTER_COMPONENT(Minimap) { FIELDS(referenceCamera, referenceTransform); }

}  // namespace truant
