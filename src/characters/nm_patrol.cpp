/*
 * Patrols an agent between points: update watches for arrival and starts GotoNextPoint, which
 * waits, picks a point and sets the destination. The flag go links the two, so one leg is prepared
 * at a time.
 */
#include "characters/nm_patrol.h"

#include "characters/agent_animation.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void NM_Patrol::start() {
    agent = getComponent<NavMeshAgent>();
    anim = getComponent<Animator>();
}

void NM_Patrol::update() {
    if (!agent || points.empty()) {
        if (!reported_)
            Log::error("NM_Patrol on \"" + gameObject().path() +
                       "\": " + (agent ? "no patrol points are set" : "there is no NavMeshAgent on it") +
                       "; it stays where it is");
        reported_ = true;
    } else if (!agent->pathPending() && agent->remainingDistance() < 0.5f && !go) {
        // Stays true through the coroutine's wait; otherwise every frame spent standing at the
        // point would start another leg.
        go = true;
        startRoutine(GotoNextPoint());
    }
    if (agent && anim) writeVelocity(*anim, agent->velocity);
}

Routine NM_Patrol::GotoNextPoint() {
    co_await waitSeconds(4.0);
    const int count = static_cast<int>(points.size());
    // Random points come from 0 up to but excluding the last one.
    const int index = isRandom ? engine().random().range(0, count - 1) : destPoint;
    agent->setDestination(at(points, index, "points")->transform().position());
    // Wraps round: with 3 points, destPoint runs 0, 1, 2, 0.
    if (MoveToStart) destPoint = (destPoint + 1) % count;
    go = false;
}

REGISTER_COMPONENT(NM_Patrol) { FIELDS(points, destPoint, agent, MoveToStart, isRandom, anim, go); }

}  // namespace truant
