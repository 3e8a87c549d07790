#include "platform/navigation/walkable_surface.h"

namespace truant {

REGISTER_COMPONENT(WalkableSurface) {
    field("center", &WalkableSurface::center);
    field("size", &WalkableSurface::size);
}

}  // namespace truant
