#include "platform/core/engine.h"
#include "platform/samples/samples.h"

namespace truant {

void SpawnFromTemplate::Spawn() {
    Engine& e = engine();
    GameObject* prototype = e.object(prefab->prototype);
    if (!prototype) throwMissing("the prototype of template \"" + prefab->name() + "\"");
    GameObject& copy = e.instantiate(*prototype, parent.get());
    Log::info("spawned " + copy.path());
}

REGISTER_COMPONENT(SpawnFromTemplate) {
    field("prefab", &SpawnFromTemplate::prefab);
    field("parent", &SpawnFromTemplate::parent);
    op("Spawn", &SpawnFromTemplate::Spawn);
}

}  // namespace truant
