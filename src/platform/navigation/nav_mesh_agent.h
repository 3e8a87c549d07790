#pragma once
// A character that finds its way on the scene's navigation mesh: it plans a path to its
// destination, steers along it around walls and other agents, and moves its object once
// per frame on game time (so not while the game is paused). The navigation world
// (navigation_world.h) does the work; the fields are read and written there each frame.
#include <glm/vec3.hpp>

#include "platform/core/component.h"

namespace truant {

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;             // the fastest it walks, metres per second
    float angularSpeed = 120.0f;    // degrees per second it turns to face where it walks
    float acceleration = 8.0f;      // metres per second squared, speeding up and braking
    float stoppingDistance = 0.0f;  // it stops this far from its destination
    float radius = 0.5f;            // it keeps this far from other agents
    float height = 2.0f;
    bool autoBraking = true;  // slow down before the destination (else: arrive at full speed)
    bool isStopped = false;   // brakes and stands, keeping its path, while set
    // Written by the navigation step: world units per second.
    glm::vec3 velocity{0.0f};

    void onEnable() override;
    void onDisable() override;

    // Walks to `target`, a world position. A target off the mesh is replaced by the nearest
    // point on it; one that cannot be reached by the nearest reachable point, where the
    // path ends. The path is worked out in the next navigation step.
    void setDestination(glm::vec3 target);
    // Forgets the destination: the agent brakes and stands.
    void resetPath();
    // The last destination asked for (its own position when none was).
    glm::vec3 destination() const;
    // A path is being worked out.
    bool pathPending() const;
    // Along the current path, in metres; 0 with no destination and once arrived.
    float remainingDistance() const;
    bool hasPath() const;
    // Stands on the navigation mesh (after the first navigation step).
    bool isOnNavMesh() const;

private:
    bool warnedInactive_ = false;
};

}  // namespace truant
