// The JSON Schema of scene files, generated from the type registry so that editors
// validate and complete every registered component type and its fields.
#include <nlohmann/json.hpp>

#include "platform/core/field_traits.h"
#include "platform/scene/placement.h"
#include "platform/scene/scene_files.h"

namespace truant::scenefiles {

namespace {

// Builds one JSON document in which named definitions refer to each other through $ref, so that an
// object can hold children of its own kind without endless nesting. Small helpers turn field lists
// into closed object schemas. schema() gathers the definitions in a local `defs`, adding to the
// object's own properties while it walks the registered types, and then takes the asset kinds.
// `defs` is moved into the root last, so whatever adds a definition has to run before that.
json defRef(const std::string& def);
json closedObject(json properties, json required = json::array());
json propertiesOf(const std::vector<FieldInfo>& fields);
json fieldsOf(const TypeInfo& type) { return closedObject(propertiesOf(type.fields)); }

// Equal bounds fix the length: with n = 3, [1, 2, 3] passes while [1, 2] and [1, 2, 3, 4] fail.
json vectorSchema(int n) {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", n}, {"maxItems", n}};
}

json defRef(const std::string& def) { return {{"$ref", "#/$defs/" + def}}; }

// additionalProperties looks only at the `properties` beside it, so every allowed key has to be in
// the one object passed in; a misspelt key then fails validation. An empty `required` is left out.
json closedObject(json properties, json required) {
    json o = {{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
    if (!required.empty()) o["required"] = std::move(required);
    return o;
}

json propertiesOf(const std::vector<FieldInfo>& fields) {
    // Starts as an object, since a default json is null and a type without fields would then give
    // null for `properties`.
    json props = json::object();
    for (auto& f : fields) {
        json s = f.schema();
        // Replaces a description the field's schema may already have. Beside a $ref it still
        // counts, because draft 2020-12 allows keywords next to $ref.
        s["description"] = f.typeName;
        props[f.name] = std::move(s);
    }
    return props;
}

json assetSchema(const AssetKindInfo& kind) {
    json properties = propertiesOf(kind.fields);
    properties["kind"] = {{"const", kind.name}};
    json required = json::array({"kind"});
    // With prototypeKey "object", the asset must hold a whole scene object under that key, and
    // `required` becomes ["kind", "object"].
    if (!kind.prototypeKey.empty()) {
        properties[kind.prototypeKey] = defRef("object");
        required.push_back(kind.prototypeKey);
    }
    return closedObject(std::move(properties), std::move(required));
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

    // Components: one alternative per registered type, told apart by "type"; a type an
    // object's own key stands for ("rect") is written there.
    json alternatives = json::array();
    json objectProperties = {{"name", {{"type", "string"}}},
                             {"id", {{"type", "string"}, {"minLength", 1}, {"description", "unique within the file"}}},
                             {"tag", {{"type", "string"}, {"default", "Untagged"}}},
                             {"active", {{"type", "boolean"}, {"default", true}}},
                             {"position", defRef("vector3")},
                             {"rotation", {{"$ref", "#/$defs/vector3"}, {"description", "Euler angles in degrees"}}},
                             {"scale", defRef("vector3")},
                             {"components", {{"type", "array"}, {"items", defRef("component")}}},
                             {"children", {{"type", "array"}, {"items", defRef("object")}}}};
    for (const std::string& name : registry.names()) {
        const TypeInfo* type = registry.find(name);
        if (!type) continue;
        // Such a type gets its fields directly under the object's key, without the type, enabled
        // and fields wrapper, and the `continue` keeps it out of the component alternatives.
        if (!type->objectKey.empty()) {
            defs[type->objectKey] = fieldsOf(*type);
            objectProperties[type->objectKey] = defRef(type->objectKey);
            continue;
        }
        // The prefix keeps type names apart from fixed definitions such as object or asset.
        defs["component." + name] = closedObject({{"type", {{"const", name}}},
                                                  {"enabled", {{"type", "boolean"}, {"default", true}}},
                                                  {"fields", fieldsOf(*type)}},
                                                 json::array({"type"}));
        alternatives.push_back(defRef("component." + name));
    }
    // oneOf must not be an empty list, so with no registered types a component is any type string
    // with free-form fields.
    if (alternatives.empty())
        defs["component"] = closedObject(
            {{"type", {{"type", "string"}}}, {"enabled", {{"type", "boolean"}}}, {"fields", {{"type", "object"}}}},
            json::array({"type"}));
    else
        defs["component"] = {{"oneOf", alternatives}};

    defs["object"] = closedObject(std::move(objectProperties), json::array({"name"}));

    // Assets: one alternative per registered kind, told apart by "kind".
    json kinds = json::array();
    for (const std::string& name : registry.assetKindNames()) kinds.push_back(assetSchema(*registry.assetKind(name)));
    defs["asset"] = {{"oneOf", std::move(kinds)}};
    // Here additionalProperties is a schema rather than false: asset names are free, and each
    // value must match asset.
    defs["assets"] = {{"type", "object"}, {"additionalProperties", defRef("asset")}};

    // $schema is listed because a closed object would otherwise reject the key that editors use to
    // find the schema.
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
    addPlacementSchema(defs, root["properties"]);
    root["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    root["title"] = "Truant scene file";
    root["description"] =
        "A scene: its own assets and its objects. #/$defs/library describes assets/library.json and "
        "#/$defs/buildList assets/build.json.";
    root["$defs"] = std::move(defs);
    return root;
}

}  // namespace truant::scenefiles
