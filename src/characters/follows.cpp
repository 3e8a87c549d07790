/*
 * Steers the object's nav mesh agent towards a target, setting the destination in start and again
 * on each update so that a moving target is followed.
 */
#include "characters/follows.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void Follows::start() {
    _navMeshAgent = getComponent<NavMeshAgent>();
    if (!_navMeshAgent) {
        Log::error("The nav mesh agent component is not attached to" + gameObject().name());
        return;
    }
    SetDestination();
}

// Idle for good when the first run found no agent.
void Follows::update() {
    if (_navMeshAgent) SetDestination();
}

void Follows::SetDestination() {
    // With no target set, the agent keeps whatever destination it already had.
    if (_destination) _navMeshAgent->setDestination(_destination->position());
}

REGISTER_COMPONENT(Follows) {
    FIELDS(_destination, _navMeshAgent);
    OPS(SetDestination);
}

}  // namespace truant
