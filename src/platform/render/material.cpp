/*
 * Lists what a scene file may set on a material and refuses a negative worldTiling after reading.
 */
#include "platform/render/material.h"

#include "platform/core/registration.h"

namespace truant {

REGISTER_ASSET(Material) {
    FIELDS(color);
    field("texture", &Material::mainTexture);
    FIELDS(worldTiling);
    afterRead([](Material& m) { return m.worldTiling < 0 ? "expected a number of metres, 0 or more" : ""; });
}

}  // namespace truant
