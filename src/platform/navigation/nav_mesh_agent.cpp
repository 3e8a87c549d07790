#include "platform/navigation/nav_mesh_agent.h"

#include "platform/engine/engine.h"
#include "platform/navigation/navigation_world.h"

namespace truant {

namespace {

// A field worked out by the agent: playtests and `truant schema` read it; scene files
// cannot set it.
template <class V>
FieldInfo computedField(const char* name, V (NavMeshAgent::*get)() const) {
    using Traits = FieldTraits<V>;
    FieldInfo f;
    f.name = name;
    f.typeName = Traits::typeName();
    f.read = [name](void*, const json&, ReadContext& ctx, const std::string& path) {
        ctx.error(path, std::string("NavMeshAgent.") + name + " is worked out by the agent and cannot be set");
        return false;
    };
    f.write = [get](const void* o) { return Traits::write((static_cast<const NavMeshAgent*>(o)->*get)()); };
    f.schema = [] { return Traits::schema(); };
    f.remap = [](void*, const Remap&) {};
    f.copy = [](void*, const void*) {};
    f.label = [](void*) {};
    return f;
}

}  // namespace

void NavMeshAgent::onEnable() { NavigationWorld::current().add(*this); }

void NavMeshAgent::onDisable() {
    if (NavigationWorld* w = NavigationWorld::find()) w->remove(*this);
}

void NavMeshAgent::setDestination(glm::vec3 target) {
    if (!isActiveAndEnabled()) {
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
    field("speed", &NavMeshAgent::speed);
    field("angularSpeed", &NavMeshAgent::angularSpeed);
    field("acceleration", &NavMeshAgent::acceleration);
    field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    field("radius", &NavMeshAgent::radius);
    field("height", &NavMeshAgent::height);
    field("autoBraking", &NavMeshAgent::autoBraking);
    field("isStopped", &NavMeshAgent::isStopped);
    field("velocity", &NavMeshAgent::velocity);
    fields.push_back(computedField("pathPending", &NavMeshAgent::pathPending));
    fields.push_back(computedField("remainingDistance", &NavMeshAgent::remainingDistance));
    fields.push_back(computedField("hasPath", &NavMeshAgent::hasPath));
    fields.push_back(computedField("isOnNavMesh", &NavMeshAgent::isOnNavMesh));
    op("ResetPath", &NavMeshAgent::resetPath);
}

}  // namespace truant
