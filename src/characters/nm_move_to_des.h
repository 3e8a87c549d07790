#pragma once
// Walks its character to one goal, the position the goal has when this first runs, and
// feeds the agent's velocity to the character's animations.
#include "platform/animation/animator.h"
#include "platform/core/component.h"
#include "platform/navigation/nav_mesh_agent.h"

namespace truant {

class NM_MoveToDes : public Component {
public:
    Ref<GameObject> goal;  // set in the scene
    Ref<NavMeshAgent> agent;
    Ref<Animator> anim;

    void start() override;
    void update() override;
};

}  // namespace truant
