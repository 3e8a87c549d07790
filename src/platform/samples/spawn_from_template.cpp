#include "platform/engine/engine.h"
#include "platform/samples/samples.h"

namespace truant {

void SpawnFromTemplate::Spawn() {
    GameObject& copy = instantiateTemplate(*prefab, parent.get());
    Log::info("spawned " + copy.path());
}

REGISTER_COMPONENT(SpawnFromTemplate) {
    field("prefab", &SpawnFromTemplate::prefab);
    field("parent", &SpawnFromTemplate::parent);
    op("Spawn", &SpawnFromTemplate::Spawn);
}

}  // namespace truant
