/*
 * start queues dest by name with destroytime as the delay; dest then destroys the whole object.
 */
#include "characters/lookat.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void Lookat::start() { invoke("dest", destroytime); }

void Lookat::dest() { engine().destroy(gameObject()); }

REGISTER_COMPONENT(Lookat) {
    FIELDS(destroytime);
    OPS(dest);
}

}  // namespace truant
