#include "levelscripts/balling.h"

#include "levelscripts/component_on.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/physics/rigidbody.h"

namespace truant {

void balling::awake() { rb = throwthing->getComponent<Rigidbody>(); }

// Wherever the thrower faces, and from wherever the object is.
void balling::throwobjectwithForce(float pow) {
    componentOn<Animator>(myplayer).setTrigger("throw");
    rb->addForce(glm::vec3(0.0f, 0.0f, 1.0f) * pow, ForceMode::force);
}

REGISTER_COMPONENT(balling) {
    FIELDS(throwthing, myplayer);
    WORKING_FIELDS(rb);
    OPS(throwobjectwithForce);
}

}  // namespace truant
