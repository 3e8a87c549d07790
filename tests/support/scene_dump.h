#pragma once
// A loaded scene as plain JSON, object by object: names, tags, active flags, local
// transforms, and every component with its enabled flag and each registered field as the
// field writes it (references as object paths). Two scenes that dump the same are the same.
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/registry.h"
#include "platform/engine/engine.h"

namespace truant::testing {

inline nlohmann::json dumpObject(const GameObject& o) {
    auto round = [](glm::vec3 v) {
        auto r = [](float x) { return std::round(x * 1e4f) / 1e4f + 0.0f; };
        return nlohmann::json::array({r(v.x), r(v.y), r(v.z)});
    };
    nlohmann::json j = {{"name", o.name()},
                        {"tag", o.tag()},
                        {"active", o.activeSelf()},
                        {"position", round(o.transform().localPosition())},
                        {"rotation", round(o.transform().localEulerAngles())},
                        {"scale", round(o.transform().localScale())}};
    nlohmann::json components = nlohmann::json::array();
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component& c = o.component(i);
        nlohmann::json fields = nlohmann::json::object();
        for (auto& f : c.type().fields) fields[f.name] = f.write(c.type().self(c));
        components.push_back({{"type", c.typeName()}, {"enabled", c.enabled()}, {"fields", fields}});
    }
    j["components"] = std::move(components);
    nlohmann::json children = nlohmann::json::array();
    for (int i = 0; i < o.transform().childCount(); ++i)
        children.push_back(dumpObject(o.transform().child(i).gameObject()));
    j["children"] = std::move(children);
    return j;
}

inline nlohmann::json dumpScene(Engine& engine) {
    nlohmann::json roots = nlohmann::json::array();
    for (ObjectId id : engine.roots())
        if (GameObject* o = engine.object(id)) roots.push_back(dumpObject(*o));
    return roots;
}

}  // namespace truant::testing
