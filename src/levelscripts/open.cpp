#include "levelscripts/open.h"

#include "platform/animation/animator.h"
#include "platform/core/property_field.h"
#include "platform/engine/engine.h"

namespace truant {

void open::start() {
    anim = getComponent<Animator>();
    anim->setBool("open", true);
}

void open::update() {
    Log::info("asdasd");
    anim->setBool("open", true);
}

REGISTER_COMPONENT(open) {
    fields.push_back(workingField("anim", &open::anim));
    fields.push_back(workingField("player", &open::player));
}

}  // namespace truant
