/*
 * Turns a failed look-up into a thrown Failure, so that callers get references they need not test
 * and a script line stops at its first missing object, type or component.
 */
#include "truant/playtest_lookups.h"

#include "platform/engine/engine.h"
#include "truant/missing_object.h"

namespace truant::playtest {

void fail(std::string message) { throw Failure{std::move(message)}; }

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

GameObject& requireObject(const Engine& engine, const std::string& path) {
    GameObject* o = engine.findByPath(path);
    if (!o) fail(app::noObjectAt(engine, path));
    return *o;
}

Component& requireComponent(const Engine& engine, const std::string& path, const TypeInfo* type) {
    // The parser names only registered types; a line made another way may not.
    if (!type) fail("the component type of this line is not registered");
    // The object is looked up first, so a wrong path is reported as such and not as a missing
    // component.
    GameObject& o = requireObject(engine, path);
    Component* c = o.findComponent(*type);
    if (!c) fail(inQuotes(path) + " has no " + type->name + " component");
    return *c;
}

}  // namespace truant::playtest
