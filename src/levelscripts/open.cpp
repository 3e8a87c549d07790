/*
 * Sets one animator bool through a reference that start must fetch before update uses it.
 */
#include "levelscripts/open.h"

#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void open::start() {
    anim = getComponent<Animator>();
    anim->setBool("open", true);
}

void open::update() {
    Log::info("asdasd");
    // Overrides any other code that clears it.
    anim->setBool("open", true);
}

REGISTER_COMPONENT(open) { WORKING_FIELDS(anim, player); }

}  // namespace truant
