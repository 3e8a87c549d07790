#include "levelscripts/throwingobj.h"

#include "levelscripts/component_on.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace truant {

namespace {
// Spread over one physics step, as a force: the speed gained is 500 x step / mass.
constexpr float kThrowForce = 500.0f;
constexpr double kColliderOffSeconds = 0.01;
}  // namespace

void throwingobj::awake() { rb = throwthing->getComponent<Rigidbody>(); }

void throwingobj::throwobjectwithForce(float) { componentOn<Animator>(myplayer).setTrigger("throw"); }

void throwingobj::throww() {
    throwthing->transform().setPosition(hamd->position());
    componentOn<CapsuleCollider>(throwthing).setEnabled(false);
    // A thrower the scene switched off throws without gravity.
    rb->useGravity = enabled();
    rb->isKinematic = false;
    rb->addForce(transform().forward() * kThrowForce, ForceMode::force);
    startRoutine(wait());
}

Routine throwingobj::wait() {
    co_await waitSeconds(kColliderOffSeconds);
    componentOn<CapsuleCollider>(throwthing).setEnabled(true);
}

REGISTER_COMPONENT(throwingobj) {
    FIELDS(throwthing, target, hamd, myplayer);
    WORKING_FIELDS(rb);
    OPS(throwobjectwithForce, throww);
}

}  // namespace truant
