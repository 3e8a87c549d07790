#include "characters/lookat.h"

#include "platform/core/engine.h"
#include "platform/core/registration.h"

namespace truant {

void Lookat::start() { invoke("dest", destroytime); }

void Lookat::dest() { engine().destroy(gameObject()); }

REGISTER_COMPONENT(Lookat) {
    FIELDS(destroytime);
    OPS(dest);
}

}  // namespace truant
