/*
 * Turns objects by a rate in degrees a second, scaled by the frame time.
 */
#include "levelscripts/spinning_props.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void book::update() { transform().rotate(glm::vec3(15.0f, 30.0f, 45.0f) * engine().deltaTime(), Space::Self); }

// At 60 frames a second each step is 6 degrees.
void rot::update() { transform().rotate(glm::vec3(360.0f, 0.0f, 0.0f) * engine().deltaTime(), Space::Self); }

REGISTER_COMPONENT(book) {}
REGISTER_COMPONENT(rot) {}

}  // namespace truant
