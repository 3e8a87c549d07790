/*
 * Connects the agent component to the navigation world, which keeps its destination and path.
 * Enabling adds the agent there and disabling removes it; the other calls pass the agent along as
 * the key to its state. Queries look the world up with find() and give a neutral answer when there
 * is none.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigation_world.h"

namespace truant {

void NavMeshAgent::onEnable() { NavigationWorld::current().add(*this); }

void NavMeshAgent::onDisable() {
    if (NavigationWorld* w = NavigationWorld::find()) w->remove(*this);
}

void NavMeshAgent::setDestination(glm::vec3 target) {
    if (!isActiveAndEnabled()) {
        // The flag is never reset, so an agent set every frame while off logs one error, not a
        // stream. The target is dropped, not kept for when the agent is enabled.
        if (!warnedInactive_)
            Log::error("NavMeshAgent on \"" + gameObject().path() +
                       "\": a destination was set while the agent is off (disabled or inactive); it is ignored");
        warnedInactive_ = true;
        return;
    }
    NavigationWorld::current().setDestination(*this, target);
}

void NavMeshAgent::resetPath() {
    if (NavigationWorld* w = NavigationWorld::find()) w->resetPath(*this);
}

glm::vec3 NavMeshAgent::destination() const {
    NavigationWorld* w = NavigationWorld::find();
    auto d = w ? w->destination(*this) : std::nullopt;
    return d ? *d : transform().position();
}

bool NavMeshAgent::pathPending() const {
    NavigationWorld* w = NavigationWorld::find();
    return w && w->pathPending(*this);
}

float NavMeshAgent::remainingDistance() const {
    NavigationWorld* w = NavigationWorld::find();
    // Zero also means no world, so zero alone does not prove arrival.
    return w ? w->remainingDistance(*this) : 0.0f;
}

bool NavMeshAgent::hasPath() const {
    NavigationWorld* w = NavigationWorld::find();
    return w && w->hasPath(*this);
}

bool NavMeshAgent::isOnNavMesh() const {
    NavigationWorld* w = NavigationWorld::find();
    return w && w->onMesh(*this);
}

REGISTER_COMPONENT(NavMeshAgent) {
    FIELDS(speed, angularSpeed, acceleration, stoppingDistance, radius, height, autoBraking, isStopped, velocity);
    READ_ONLY_PROPERTIES(pathPending, remainingDistance, hasPath, isOnNavMesh);
    op("ResetPath", &NavMeshAgent::resetPath);
}

}  // namespace truant
