#include "characters/nm_move_to_des.h"

#include "characters/agent_animation.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void NM_MoveToDes::start() {
    agent = getComponent<NavMeshAgent>();
    // The goal's position now: a goal that moves later is not followed. An empty goal
    // or agent stops here with the engine's error line.
    agent->setDestination(goal->transform().position());
    anim = getComponent<Animator>();
}

void NM_MoveToDes::update() {
    if (agent && anim) writeVelocity(*anim, agent->velocity);
}

REGISTER_COMPONENT(NM_MoveToDes) { FIELDS(goal, agent, anim); }

}  // namespace truant
