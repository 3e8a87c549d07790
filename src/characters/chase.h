#pragma once
// Keeps its character walking towards a target that may move: a new destination every
// frame. Without a target it stands; without an agent it says so once and does nothing.
#include "platform/core/component.h"
#include "platform/navigation/nav_mesh_agent.h"

namespace truant {

class Chase : public Component {
public:
    Ref<Transform> _destination;  // set in the scene; may be left empty
    Ref<NavMeshAgent> _navMeshAgent;

    void start() override;
    void update() override;

    // Points the agent at the target's position now, if there is a target.
    void SetDestination();
};

}  // namespace truant
