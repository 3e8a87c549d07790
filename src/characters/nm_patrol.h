#pragma once
// Walks its character from patrol point to patrol point, standing 4 seconds at each, in
// order or at random, and feeds the agent's velocity to the character's animations.
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/component.h"
#include "platform/navigation/nav_mesh_agent.h"

namespace truant {

class NM_Patrol : public Component {
public:
    std::vector<Ref<GameObject>> points;  // set in the scene
    int destPoint = 0;                    // the next point in order
    Ref<NavMeshAgent> agent;
    bool MoveToStart = false;  // after each leg, on to the next point (else always the same one)
    bool isRandom = false;     // a point at random (never the last one) instead of destPoint
    Ref<Animator> anim;
    bool go = false;  // a leg is being prepared

    void start() override;
    void update() override;

    // Prepares one leg: waits 4 seconds, then sets off to the next point.
    Routine GotoNextPoint();

private:
    bool reported_ = false;
};

}  // namespace truant
