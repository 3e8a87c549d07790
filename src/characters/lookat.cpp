#include "characters/lookat.h"

#include "platform/engine/engine.h"

namespace truant {

void Lookat::start() { invoke("dest", destroytime); }

void Lookat::dest() { engine().destroy(gameObject()); }

REGISTER_COMPONENT(Lookat) {
    field("destroytime", &Lookat::destroytime);
    op("dest", &Lookat::dest);
}

}  // namespace truant
