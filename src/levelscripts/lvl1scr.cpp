#include "levelscripts/lvl1scr.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

// Fewer textures than materials stops at the first material without one; those before it
// are changed.
void lvl1scr::start() {
    for (size_t i = 0; i < chmats.size(); ++i) {
        Material& material = *chmats[i];
        material.mainTexture = at(chtexts, static_cast<long long>(i), "chtexts");
    }
}

REGISTER_COMPONENT(lvl1scr) { FIELDS(chmats, chtexts); }

}  // namespace truant
