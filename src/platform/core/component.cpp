/*
 * Connects a component to the current engine's routines, timed calls and scene tree. The component
 * keeps ids rather than pointers and looks the engine up on each call. Work is filed under id_,
 * which is how stopAllRoutines and cancelInvoke find what this component started.
 */
#include "platform/core/component.h"

#include "platform/core/engine_core.h"
#include "platform/core/log.h"

namespace truant {

GameObject& Component::gameObject() const {
    GameObject* o = EngineCore::current().object(owner_);
    if (!o) throwMissing("the component's object was removed");
    return *o;
}

const std::string& Component::typeName() const { return type_->name; }

// A refused start returns an empty handle without an error, so callers cannot assume the routine
// is running.
RoutineHandle Component::startRoutine(Routine routine) {
    EngineCore& e = EngineCore::current();
    // Routines of inactive objects never resume, so none may start there either: not on
    // the starter's, nor on the object of the component whose operation it is.
    if (!e.routineMayStart(id_)) return {};
    if (ComponentId body = routine.body(); body && body != id_ && !e.routineMayStart(body)) return {};
    return e.routines().start(id_, std::move(routine), e.clock().time, e.clock().frameCount);
}

void startRoutineOn(Component& c, Routine r) { c.startRoutine(std::move(r)); }

void Component::stopRoutine(RoutineHandle& handle) {
    EngineCore::current().routines().stop(handle);
    // Cleared so that the caller's handle no longer names the stopped routine.
    handle = {};
}

void Component::stopAllRoutines() { EngineCore::current().routines().stopAll(id_); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag alone does not decide whether the component runs, since its object must be active
    // too; the tree works out the combined state.
    EngineCore::current().tree().refreshActiveAndEnabled(*this);
}

// Shares the checks below by passing a negative period, which stands for no repeat.
void Component::invoke(std::string_view operation, double delay) { invokeRepeating(operation, delay, -1.0); }

void Component::invokeRepeating(std::string_view operation, double firstDelay, double period) {
    const OpInfo* op = type_->op(operation);
    if (!op) {
        Log::error(typeName() + " has no operation \"" + std::string(operation) + "\" to call by name" +
                   closestName(std::string(operation), [&] {
                       std::vector<std::string> names;
                       for (auto& o : type_->ops) names.push_back(o.name);
                       return names;
                   }()));
        return;
    }
    // A delayed call has no argument to supply, so such an operation is refused now rather than
    // when it falls due.
    if (op->arg != ArgKind::None) {
        Log::error(typeName() + "." + op->name + " takes an argument and cannot be called by name after a delay");
        return;
    }
    EngineCore& e = EngineCore::current();
    // A negative delay counts as zero: -2 asked at time 10 is due at 10, not 8.
    e.timedCalls().schedule(id_, op, e.clock().time + std::max(0.0, firstDelay), period);
}

void Component::cancelInvoke() { EngineCore::current().timedCalls().cancel(id_); }
void Component::cancelInvoke(std::string_view operation) { EngineCore::current().timedCalls().cancel(id_, operation); }
bool Component::isInvoking(std::string_view operation) const {
    return EngineCore::current().timedCalls().pending(id_, operation);
}

}  // namespace truant
