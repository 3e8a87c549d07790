/*
 * Copies the template under `parent`, or as a scene root without one, and logs the copy's path.
 */
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/samples/samples.h"

namespace truant {

void SpawnFromTemplate::Spawn() {
    GameObject& copy = instantiateTemplate(*prefab, parent.get());
    Log::info("spawned " + copy.path());
}

REGISTER_COMPONENT(SpawnFromTemplate) {
    FIELDS(prefab, parent);
    OPS(Spawn);
}

}  // namespace truant
