/*
 * Registers the walkable box's center and size as the component's fields.
 */
#include "platform/navigation/walkable_surface.h"

#include "platform/core/registration.h"

namespace truant {

REGISTER_COMPONENT(WalkableSurface) { FIELDS(center, size); }

}  // namespace truant
