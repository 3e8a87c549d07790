#include "platform/core/event.h"

#include <climits>

#include "platform/core/engine.h"

namespace truant {

void Event::invoke() {
    if (persistent_.empty()) {
        listeners_.raise();
        return;
    }
    // The scene's handlers run inside the same raise as the run-time ones, so an event
    // raised again by them is bounded alike.
    listeners_.raiseAfter([this](const detail::SignalState& raising) {
        Engine& e = Engine::current();
        const size_t count = persistent_.size();
        for (size_t i = 0; i < count && !raising.closed(); ++i) {
            const Persistent& p = persistent_[i];
            Component* c = e.component(p.target);
            if (!c) continue;
            if (const OpInfo* op = c->type().op(p.operation))
                e.callOperation(*c, *op, p.arg);
            else
                Log::error("event handler: " + c->typeName() + " has no operation \"" + p.operation + "\"");
        }
    });
}

bool FieldTraits<Event>::read(const json& j, Event& v, ReadContext& c, const std::string& p) {
    if (!expectType(j.is_array(), j, "an array of handlers", c, p)) return false;
    Event out;
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        std::string hp = p + "/" + std::to_string(i);
        const json& h = j[i];
        if (!h.is_object()) {
            c.error(hp,
                    "expected a handler {\"target\", \"component\", \"operation\", \"arg\"}, found " + jsonTypeName(h));
            ok = false;
            continue;
        }
        bool shapeOk = true;
        for (auto it = h.begin(); it != h.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "arg") {
                c.error(hp + "/" + it.key(), "unknown key of an event handler" +
                                                 closestName(it.key(), {"target", "component", "operation", "arg"}));
                shapeOk = false;
            }
        for (const char* k : {"target", "component", "operation"})
            if (!h.contains(k) || !h[k].is_string()) {
                c.error(hp + "/" + k, std::string("an event handler needs \"") + k + "\" as a string");
                shapeOk = false;
            }
        if (!shapeOk) {
            ok = false;
            continue;
        }
        std::string target = h["target"].get<std::string>();
        std::string typeName = h["component"].get<std::string>();
        std::string opName = h["operation"].get<std::string>();
        ObjectId obj = c.objectById ? c.objectById(target) : ObjectId{};
        if (obj.isNull()) {
            c.error(hp + "/target", "no object has the id \"" + target + "\"");
            ok = false;
            continue;
        }
        const TypeInfo* type = Registry::instance().find(typeName);
        if (!type) {
            c.error(hp + "/component", "unknown component type \"" + typeName + "\"" +
                                           closestName(typeName, Registry::instance().names()));
            ok = false;
            continue;
        }
        const OpInfo* op = type->op(opName);
        if (!op) {
            std::vector<std::string> names;
            for (auto& o : type->ops) names.push_back(o.name);
            c.error(hp + "/operation",
                    type->name + " has no operation \"" + opName + "\"" + closestName(opName, names));
            ok = false;
            continue;
        }
        ComponentId comp = detail::findComponentOn(obj, *type);
        if (comp.isNull()) {
            c.error(hp + "/component", "object \"" + target + "\" has no " + type->name + " component");
            ok = false;
            continue;
        }
        OpArg arg;
        if (h.contains("arg")) {
            const json& a = h["arg"];
            if (a.is_boolean())
                arg = a.get<bool>();
            else if (a.is_number_integer() && !(a.is_number_unsigned() && a.get<unsigned long long>() > LLONG_MAX))
                arg = a.get<long long>();
            else if (a.is_number())
                arg = a.get<double>();
            else if (a.is_string())
                arg = a.get<std::string>();
            else if (a.is_object() && a.contains("ref")) {
                ObjectId ref;
                if (!readObjectRef(a, ref, c, hp + "/arg", false)) {
                    ok = false;
                    continue;
                }
                arg = ref;
            } else {
                c.error(hp + "/arg",
                        "expected a number, a string, a boolean or {\"ref\": \"<id>\"}, found " + jsonTypeName(a));
                ok = false;
                continue;
            }
        }
        if (op->arg == ArgKind::Several) {
            c.error(hp + "/operation", type->name + "." + opName + " takes " + std::to_string(op->params.size()) +
                                           " arguments (" + op->argTypeName + "); a handler gives one at most");
            ok = false;
            continue;
        }
        if (op->arg == ArgKind::None && h.contains("arg")) {
            c.error(hp + "/arg", type->name + "." + opName + " takes no argument");
            ok = false;
            continue;
        }
        if (op->arg != ArgKind::None && !h.contains("arg")) {
            c.error(hp + "/arg", type->name + "." + opName + " needs an argument (" + op->argTypeName + ")");
            ok = false;
            continue;
        }
        if (std::string problem = op->argProblem ? op->argProblem(arg) : ""; !problem.empty()) {
            c.error(hp + "/arg", type->name + "." + opName + " " + problem);
            ok = false;
            continue;
        }
        out.addPersistent(comp, opName, arg);
    }
    if (ok) v = std::move(out);
    return ok;
}

json FieldTraits<Event>::write(const Event& v) {
    json a = json::array();
    for (auto& p : v.persistent()) {
        Component* c = detail::resolveComponent(p.target);
        a.push_back({{"target", c ? c->gameObject().path() : "none"},
                     {"component", c ? c->typeName() : "none"},
                     {"operation", p.operation}});
    }
    return a;
}

json FieldTraits<Event>::schema() {
    return {{"type", "array"},
            {"items",
             {{"type", "object"},
              {"properties",
               {{"target", {{"type", "string"}}},
                {"component", {{"type", "string"}}},
                {"operation", {{"type", "string"}}},
                {"arg", json::object()}}},
              {"required", json::array({"target", "component", "operation"})},
              {"additionalProperties", false}}}};
}

void FieldTraits<Event>::remap(Event& v, const Remap& r) { v.remapTargets(r); }

}  // namespace truant
