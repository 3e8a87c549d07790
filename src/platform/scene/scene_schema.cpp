// The JSON Schema of scene files, generated from the type registry so that editors
// validate and complete every registered component type and its fields.
#include <nlohmann/json.hpp>

#include "platform/core/field_traits.h"
#include "platform/scene/scene_files.h"

namespace truant::scenefiles {

namespace {

json vectorSchema(int n) {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", n}, {"maxItems", n}};
}

json defRef(const std::string& def) { return {{"$ref", "#/$defs/" + def}}; }

json closedObject(json properties, json required = json::array()) {
    json o = {{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
    if (!required.empty()) o["required"] = std::move(required);
    return o;
}

json fieldsOf(const TypeInfo& type) {
    json props = json::object();
    for (auto& f : type.fields) {
        json s = f.schema();
        s["description"] = f.typeName;
        props[f.name] = std::move(s);
    }
    return closedObject(std::move(props));
}

json assetSchema(const char* kind, json properties) {
    properties["kind"] = {{"const", kind}};
    return closedObject(std::move(properties), json::array({"kind"}));
}

}  // namespace

json schema() {
    const Registry& registry = Registry::instance();
    json defs = json::object();
    defs["vector2"] = vectorSchema(2);
    defs["vector3"] = vectorSchema(3);
    jsonout::colourSchema(defs["colour"]);
    defs["assetRef"] = {{"type", "object"},
                        {"properties", {{"asset", {{"type", "string"}}}}},
                        {"required", json::array({"asset"})},
                        {"additionalProperties", false}};

    // Components: one alternative per registered type, told apart by "type".
    json alternatives = json::array();
    for (const std::string& name : registry.names()) {
        const TypeInfo* type = registry.find(name);
        if (!type || name == "RectTransform") continue;  // written as an object's "rect"
        defs["component." + name] = closedObject({{"type", {{"const", name}}},
                                                  {"enabled", {{"type", "boolean"}, {"default", true}}},
                                                  {"fields", fieldsOf(*type)}},
                                                 json::array({"type"}));
        alternatives.push_back(defRef("component." + name));
    }
    if (alternatives.empty())
        defs["component"] = closedObject(
            {{"type", {{"type", "string"}}}, {"enabled", {{"type", "boolean"}}}, {"fields", {{"type", "object"}}}},
            json::array({"type"}));
    else
        defs["component"] = {{"oneOf", alternatives}};

    if (const TypeInfo* rect = registry.find("RectTransform"))
        defs["rect"] = fieldsOf(*rect);
    else
        defs["rect"] = closedObject({{"anchor", defRef("vector2")},
                                     {"pivot", defRef("vector2")},
                                     {"position", defRef("vector2")},
                                     {"size", defRef("vector2")}});

    defs["object"] =
        closedObject({{"name", {{"type", "string"}}},
                      {"id", {{"type", "string"}, {"minLength", 1}, {"description", "unique within the file"}}},
                      {"tag", {{"type", "string"}, {"default", "Untagged"}}},
                      {"active", {{"type", "boolean"}, {"default", true}}},
                      {"position", defRef("vector3")},
                      {"rotation", {{"$ref", "#/$defs/vector3"}, {"description", "Euler angles in degrees"}}},
                      {"scale", defRef("vector3")},
                      {"rect", defRef("rect")},
                      {"components", {{"type", "array"}, {"items", defRef("component")}}},
                      {"children", {{"type", "array"}, {"items", defRef("object")}}}},
                     json::array({"name"}));

    json states = {{"type", "array"}, {"items", {{"type", "string"}}}, {"minItems", 1}};
    defs["asset"] = {
        {"oneOf",
         json::array(
             {assetSchema("sound", {{"file", {{"type", "string"}}}}),
              assetSchema("sprite", {{"file", {{"type", "string"}}}, {"color", defRef("colour")}}),
              assetSchema("texture", {{"file", {{"type", "string"}}}, {"color", defRef("colour")}}),
              assetSchema("material", {{"color", defRef("colour")}, {"texture", defRef("assetRef")}}),
              assetSchema("template", {{"object", defRef("object")}}),
              assetSchema("animation-controller",
                          {{"parameters",
                            {{"type", "object"},
                             {"additionalProperties", {{"enum", json::array({"bool", "int", "float", "trigger"})}}}}},
                           {"layers", {{"type", "array"}, {"items", states}}}})})}};
    defs["assets"] = {{"type", "object"}, {"additionalProperties", defRef("asset")}};

    defs["library"] = closedObject({{"$schema", {{"type", "string"}}}, {"assets", defRef("assets")}});
    defs["buildList"] = closedObject({{"$schema", {{"type", "string"}}},
                                      {"scenes",
                                       {{"type", "array"},
                                        {"minItems", 1},
                                        {"items", closedObject({{"name", {{"type", "string"}, {"minLength", 1}}},
                                                                {"file", {{"type", "string"}, {"minLength", 1}}}},
                                                               json::array({"name", "file"}))}}}},
                                     json::array({"scenes"}));

    json root = closedObject({{"$schema", {{"type", "string"}}},
                              {"name", {{"type", "string"}, {"minLength", 1}}},
                              {"assets", defRef("assets")},
                              {"objects", {{"type", "array"}, {"items", defRef("object")}}}},
                             json::array({"name"}));
    root["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    root["title"] = "Truant scene file";
    root["description"] =
        "A scene: its own assets and its objects. #/$defs/library describes assets/library.json and "
        "#/$defs/buildList assets/build.json.";
    root["$defs"] = std::move(defs);
    return root;
}

}  // namespace truant::scenefiles
