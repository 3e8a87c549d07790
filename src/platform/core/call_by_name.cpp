/*
 * Turns a type name and an operation name into a component and its registered function, then calls
 * it, with a separate error for each step that fails.
 */
#include "platform/core/call_by_name.h"

#include <stdexcept>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace truant {

namespace {

std::vector<std::string> operationNames(const TypeInfo& type) {
    std::vector<std::string> names;
    for (const OpInfo& op : type.ops) names.push_back(op.name);
    return names;
}

}  // namespace

void callOn(GameObject& target, std::string_view type, std::string_view operation, const OpArg& arg) {
    const std::string typeName(type);
    const std::string opName(operation);
    const TypeInfo* info = Registry::instance().find(type);
    if (!info)
        throwMissing("component type \"" + typeName + "\" (to call " + opName + ")" +
                     closestName(typeName, Registry::instance().names()));
    Component* component = target.findComponent(*info);
    if (!component) throwMissing(typeName + " on \"" + target.path() + "\" (to call " + opName + ")");
    // A derived type may add operations of its own; the named type's are there for it too.
    const OpInfo* op = component->type().op(operation);
    // Reached when the component's own type does not list the operation, as when a derived type
    // registers only its additions.
    if (!op) op = info->op(operation);
    if (!op)
        throwMissing("operation " + typeName + "." + opName + " (on \"" + target.path() + "\")" +
                     closestName(opName, operationNames(*info)));
    // Only a surplus argument is stopped here; a missing one is passed on to the operation's own
    // call as it is.
    if (op->arg == ArgKind::None && !std::holds_alternative<std::monostate>(arg))
        throw std::invalid_argument("operation " + opName + " takes no argument, got " + describeArg(arg));
    op->call(*component, arg);
}

}  // namespace truant
