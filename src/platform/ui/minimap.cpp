#include "platform/ui/minimap.h"

namespace truant {

REGISTER_COMPONENT(Minimap) {
    field("referenceCamera", &Minimap::referenceCamera);
    field("referenceTransform", &Minimap::referenceTransform);
}

}  // namespace truant
