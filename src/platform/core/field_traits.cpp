/*
 * Moves field values between JSON and C++: it reads them with checks, writes them, and describes
 * the accepted shapes as JSON Schema. A reader that fails adds a line to the ReadContext and
 * returns false or an empty optional; records and event handlers go on with the next member, so
 * one pass can report several mistakes. References are resolved during the read through the
 * context's look-ups, so the objects and components they name must exist by then. The schemas
 * state shapes only; whether an id, an asset or a component exists is settled by the readers.
 */
#include "platform/core/field_traits.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/printable.h"

namespace truant {

// ---------------------------------------------------------------- errors

void ReadContext::error(const std::string& path, const std::string& message) {
    // Without a locate function the place is the file and the JSON pointer. The pointer of the
    // document's root is empty and is shown as a slash: file a.json with an empty path gives
    // "a.json: /: message". The whole line goes through printable, since messages quote text from
    // the data.
    errors.push_back(printable((locate ? locate(path) : file + ": " + (path.empty() ? "/" : path)) + ": " + message));
}

void ReadContext::error(JsonValue at, const std::string& message) { error(at.pointer(), message); }

// Points at a member by its key even when that member is absent, as a missing key has no value of
// its own to point at. Key "arg" under "/onClick/0" is reported at "/onClick/0/arg".
void ReadContext::error(JsonValue at, std::string_view key, const std::string& message) {
    error(at.pointer() + "/" + scenefiles::pointerToken(key), message);
}

// The readers take a JsonValue, so the value is wrapped under the field's name, turned into text
// and parsed again. The wrapping gives errors a useful place: a bad value for the field speed is
// reported at "/speed" instead of at the root.
bool FieldInfo::readJson(void* self, const json& value, ReadContext& ctx) const {
    std::string problem;
    auto doc = scenefiles::JsonDoc::parse(json{{name, value}}.dump(), 256, problem);
    if (!doc) {
        ctx.error("/" + scenefiles::pointerToken(name), problem);
        return false;
    }
    return read(self, doc->root().find(name), ctx);
}

json FieldInfo::write(const void* self) const {
    json out;
    writeValue(self, out);
    return out;
}

json FieldInfo::schema() const {
    json out = json::object();
    // A field with no schema writer yields an empty object, which in JSON Schema accepts any
    // value.
    if (writeSchema) writeSchema(out);
    return out;
}

// ---------------------------------------------------------------- writing

namespace jsonout {

void null(json& out) { out = nullptr; }
void boolean(json& out, bool v) { out = v; }
void integer(json& out, long long v) { out = v; }
void unsignedInteger(json& out, unsigned long long v) { out = v; }
void number(json& out, double v) { out = v; }
void string(json& out, std::string_view v) { out = std::string(v); }
void array(json& out) { out = json::array(); }
// Adds a null as a placeholder and returns it for the caller to fill. The reference holds only
// until the next append, which may move the elements.
json& append(json& array) {
    array.push_back(nullptr);
    return array.back();
}
void object(json& out) { out = json::object(); }
json& member(json& object, std::string_view key) { return object[std::string(key)]; }

void typeSchema(json& out, const char* type) { out = {{"type", type}}; }

void floatArraySchema(json& out, int n) {
    out = {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", n}, {"maxItems", n}};
}

void colourSchema(json& out) {
    out = {{"type", "array"},
           {"items", {{"type", "integer"}, {"minimum", 0}, {"maximum", 255}}},
           {"minItems", 4},
           {"maxItems", 4}};
}

// Offers names or numbers, as enumValue accepts either. Values onFoot 0 and onRide 1 give oneOf
// with {"enum": ["onFoot", "onRide"]} and {"enum": [0, 1]}.
void enumSchema(json& out, const std::vector<std::pair<std::string, int>>& values) {
    json names = json::array();
    json numbers = json::array();
    for (auto& [n, x] : values) {
        names.push_back(n);
        numbers.push_back(x);
    }
    out = {{"oneOf", json::array({{{"enum", names}}, {{"enum", numbers}}})}};
}

// Must agree with objectRef: null, or an object with "ref" and no unknown keys. The "component"
// key is allowed only when asked for, and stays optional because "required" lists "ref" alone.
void refSchema(json& out, bool component) {
    json props = {{"ref", {{"type", "string"}}}};
    if (component) props["component"] = {{"type", "string"}};
    out = {{"oneOf", json::array({{{"type", "null"}},
                                  {{"type", "object"},
                                   {"properties", props},
                                   {"required", json::array({"ref"})},
                                   {"additionalProperties", false}}})}};
}

void assetSchema(json& out) {
    out = {{"oneOf", json::array({{{"type", "null"}},
                                  {{"type", "object"},
                                   {"properties", {{"asset", {{"type", "string"}}}}},
                                   {"required", json::array({"asset"})},
                                   {"additionalProperties", false}}})}};
}

// Returns the still empty item schema for the caller to fill in place; assigning to out afterwards
// would leave the reference dangling.
json& arraySchema(json& out) {
    out = {{"type", "array"}, {"items", json::object()}};
    return out["items"];
}

// No field is listed as required, in step with the record reader, which visits only the members
// that are given.
void recordSchema(json& out, const std::vector<FieldInfo>& fields) {
    json props = json::object();
    for (auto& f : fields) props[f.name] = f.schema();
    out = {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
}

void record(json& out, const std::vector<FieldInfo>& fields, const void* self) {
    out = json::object();
    for (auto& f : fields) f.writeValue(self, out[f.name]);
}

}  // namespace jsonout

// ---------------------------------------------------------------- reading

namespace {
// An object's members sorted by key: records and event handlers report their members in
// this order.
std::vector<JsonValue> membersByKey(JsonValue object) {
    std::vector<JsonValue> members;
    for (JsonValue member : object) members.push_back(member);
    std::sort(members.begin(), members.end(), [](JsonValue a, JsonValue b) { return a.key() < b.key(); });
    return members;
}
}  // namespace

namespace fieldread {

bool expect(bool ok, JsonValue j, const char* wanted, ReadContext& c) {
    if (!ok) c.error(j, std::string("expected ") + wanted + ", found " + j.typeName());
    return ok;
}

std::optional<long long> integer(JsonValue j, long long min, long long max, ReadContext& c) {
    using Kind = JsonValue::Kind;
    if (j.kind() == Kind::Int) {
        long long x = j.asInt();
        if (x >= min && x <= max) return x;
        c.error(j, "integer " + std::to_string(x) + " is out of range");
        return std::nullopt;
    }
    if (j.kind() == Kind::Unsigned) {  // above the signed 64-bit range: more than any field holds
        c.error(j, "integer " + std::to_string(j.asUnsigned()) + " is out of range");
        return std::nullopt;
    }
    // A whole number written as a float is accepted: 5.0 reads as 5, while 5.5 falls through to
    // the error. So does a float of 2147483648 or more in size, even where max is larger; NaN
    // fails the first comparison.
    if (j.kind() == Kind::Float) {
        double d = j.asDouble();
        // Out-of-range float to integer conversions are undefined: check the target's range.
        if (std::floor(d) == d && std::abs(d) < 2147483648.0 && d >= static_cast<double>(min) &&
            d <= static_cast<double>(max))
            return static_cast<long long>(d);
    }
    c.error(j, "expected an integer, found " + j.typeName());
    return std::nullopt;
}

std::optional<double> number(JsonValue j, bool isFloat, ReadContext& c) {
    if (!expect(j.isNumber(), j, "a number", c)) return std::nullopt;
    double d = j.asDouble();
    // The range tested is that of the field's own type: 1e39 is within a double but beyond a
    // float.
    if (isFloat ? !fitsFloat<float>(d) : !fitsFloat<double>(d)) {
        c.error(j, "number " + j.dump() + " is out of range");
        return std::nullopt;
    }
    return d;
}

// The caller's buffer must hold n floats; the length check before the loop keeps the index inside
// it. A bad item stops the read with the earlier ones already stored, which is why the vector
// readers pass a local array and assign the field only on success.
bool floats(JsonValue j, float* out, int n, ReadContext& c) {
    if (!j.isArray() || static_cast<int>(j.size()) != n) {
        c.error(j, "expected an array of " + std::to_string(n) + " numbers, found " + j.typeName());
        return false;
    }
    int i = 0;
    for (JsonValue item : j) {
        std::optional<double> d = number(item, true, c);
        if (!d) return false;
        out[i++] = static_cast<float>(*d);
    }
    return true;
}

// Accepts a value by name or by number and returns the number; if two names share a number, either
// name reads as the same value. An unlisted number is refused rather than cast, so a field cannot
// end up with a value outside the list.
std::optional<int> enumValue(JsonValue j, const char* name, const std::vector<std::pair<std::string, int>>& values,
                             ReadContext& c) {
    if (j.isString()) {
        for (auto& [n, v] : values)
            if (n == j.str()) return v;
        std::vector<std::string> names;
        names.reserve(values.size());
        for (auto& [n, v] : values) names.push_back(n);
        std::string given(j.str());
        c.error(j, std::string("unknown ") + name + " value \"" + given + "\"" + closestName(given, names));
        return std::nullopt;
    }
    if (j.isInteger()) {
        // Only signed integers are compared. An unsigned one is too large to match an int and goes
        // straight to the error.
        if (j.kind() == JsonValue::Kind::Int)
            for (auto& [n, v] : values)
                if (v == j.asInt()) return v;
        c.error(j, std::string("no ") + name + " value has the number " + j.dump());
        return std::nullopt;
    }
    c.error(j, std::string("expected a ") + name + " value name or number, found " + j.typeName());
    return std::nullopt;
}

// An empty optional means failure, while null in the data succeeds with a null id, so callers have
// to tell the two apart. Extra keys are refused: {"ref": "a", "component": "B"} passes only with
// allowComponentKey.
std::optional<ObjectId> objectRef(JsonValue j, bool allowComponentKey, ReadContext& c) {
    if (j.isNull()) return ObjectId{};
    JsonValue ref = j.find("ref");
    bool shape = ref && ref.isString();
    if (shape)
        for (JsonValue member : j)
            if (member.key() != "ref" && !(allowComponentKey && member.key() == "component")) shape = false;
    if (!shape) {
        c.error(j, std::string("expected {\"ref\": \"<id>\"") +
                       (allowComponentKey ? " (with an optional \"component\")" : "") + " or null, found " +
                       j.typeName());
        return std::nullopt;
    }
    // With no look-up in the context every id counts as unknown, so a reference is never silently
    // read as null.
    ObjectId object = c.objectById ? c.objectById(ref.str()) : ObjectId{};
    if (object.isNull()) {
        c.error(ref, "no object has the id \"" + std::string(ref.str()) + "\"");
        return std::nullopt;
    }
    return object;
}

// Call this only for a reference that objectRef has accepted and that is not null, since the error
// text reads "ref" as a string. The "component" key replaces the wanted type in the search;
// without it the first look-up is by the wanted type itself.
std::optional<ComponentId> componentOn(JsonValue j, ObjectId object, const TypeInfo& wanted, ReadContext& c) {
    const TypeInfo* type = &wanted;
    if (JsonValue named = j.find("component")) {
        if (!named.isString()) {
            c.error(named, "expected a component type name");
            return std::nullopt;
        }
        type = detail::componentTypeByName(named.str());
        if (!type) {
            std::string name(named.str());
            c.error(named, "unknown component type \"" + name + "\"" + closestName(name, Registry::instance().names()));
            return std::nullopt;
        }
    }
    ComponentId component = detail::findComponentOn(object, *type);
    if (component.isNull()) {
        c.error(j, "object \"" + std::string(j.find("ref").str()) + "\" has no " + type->name + " component");
        return std::nullopt;
    }
    // Needed when "component" named another type: the object may well have that component, yet the
    // field cannot hold it. The test is made on the component found, which was looked up just
    // above and therefore resolves.
    if (!wanted.matches(*detail::resolveComponent(component))) {
        c.error(j, "component " + type->name + " is not a " + wanted.name);
        return std::nullopt;
    }
    return component;
}

std::optional<AssetId> assetRef(JsonValue j, const char* kind, ReadContext& c) {
    if (j.isNull()) return AssetId{};
    JsonValue named = j.find("asset");
    // The size test refuses any key besides "asset". As in objectRef, null has already returned a
    // null id as a success.
    if (!named || !named.isString() || j.size() != 1) {
        c.error(j, std::string("expected {\"asset\": \"<name>\"} naming a ") + kind + ", found " + j.typeName());
        return std::nullopt;
    }
    AssetId id = c.assetByName ? c.assetByName(named.str()) : AssetId{};
    if (id.isNull()) {
        c.error(named, "no asset named \"" + std::string(named.str()) + "\"");
        return std::nullopt;
    }
    if (std::string_view(detail::assetKind(id)) != kind) {
        c.error(named, "asset \"" + std::string(named.str()) + "\" is a " + detail::assetKind(id) + ", not a " + kind);
        return std::nullopt;
    }
    return id;
}

// Writes straight into self: after a failure the members that read well have already been stored,
// so a caller that needs all or nothing must read into a copy. Fields absent from the JSON keep
// the values they had.
bool record(JsonValue j, const char* recordName, const std::vector<FieldInfo>& fields, void* self, ReadContext& c) {
    if (!expect(j.isObject(), j, (std::string("a ") + recordName + " record").c_str(), c)) return false;
    bool ok = true;
    for (JsonValue value : membersByKey(j)) {
        const FieldInfo* field = nullptr;
        for (auto& f : fields)
            if (f.name == value.key()) field = &f;
        if (!field) {
            std::vector<std::string> names;
            names.reserve(fields.size());
            for (auto& f : fields) names.push_back(f.name);
            std::string key(value.key());
            c.error(value, std::string("unknown field of ") + recordName + closestName(key, names));
            ok = false;
            continue;
        }
        // The read stands before "&& ok" so that it still runs after an earlier failure; the other
        // way round, the first mistake would hide the errors of the remaining fields.
        ok = field->read(self, value, c) && ok;
    }
    return ok;
}

}  // namespace fieldread

// ---------------------------------------------------------------- the plain types

bool FieldTraits<bool>::read(JsonValue j, bool& v, ReadContext& c) {
    if (!fieldread::expect(j.isBool(), j, "true or false", c)) return false;
    v = j.asBool();
    return true;
}

bool FieldTraits<std::string>::read(JsonValue j, std::string& v, ReadContext& c) {
    if (!fieldread::expect(j.isString(), j, "a string", c)) return false;
    v = std::string(j.str());
    return true;
}

bool FieldTraits<glm::vec3>::read(JsonValue j, glm::vec3& v, ReadContext& c) {
    float f[3] = {};
    if (!fieldread::floats(j, f, 3, c)) return false;
    v = {f[0], f[1], f[2]};
    return true;
}

void FieldTraits<glm::vec3>::write(const glm::vec3& v, json& out) { out = json::array({v.x, v.y, v.z}); }

bool FieldTraits<glm::vec2>::read(JsonValue j, glm::vec2& v, ReadContext& c) {
    float f[2] = {};
    if (!fieldread::floats(j, f, 2, c)) return false;
    v = {f[0], f[1]};
    return true;
}

void FieldTraits<glm::vec2>::write(const glm::vec2& v, json& out) { out = json::array({v.x, v.y}); }

// Channels must be JSON integers, so 255.0 is refused although it is whole. They are collected in
// a local array, and the colour changes only once all four are good; the size check keeps the
// index below 4.
bool FieldTraits<Color>::read(JsonValue j, Color& v, ReadContext& c) {
    if (!j.isArray() || j.size() != 4) {
        c.error(j, "expected a colour [r,g,b,a] with channels 0-255, found " + j.typeName());
        return false;
    }
    uint8_t channels[4];
    int i = 0;
    for (JsonValue channel : j) {
        if (channel.kind() != JsonValue::Kind::Int || channel.asInt() < 0 || channel.asInt() > 255) {
            c.error(channel, "expected a channel from 0 to 255, found " + channel.dump());
            return false;
        }
        channels[i++] = static_cast<uint8_t>(channel.asInt());
    }
    v = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

void FieldTraits<Color>::write(const Color& v, json& out) { out = json::array({v.r, v.g, v.b, v.a}); }

// ---------------------------------------------------------------- events

namespace {
const std::vector<std::string> kHandlerKeys = {"target", "component", "operation", "arg"};

// A handler's argument as an operation takes it; nullopt (with the error) when it cannot be one.
std::optional<OpArg> handlerArg(JsonValue a, ReadContext& c) {
    using Kind = JsonValue::Kind;
    switch (a.kind()) {
        case Kind::Bool:
            return OpArg{a.asBool()};
        case Kind::Int:
            return OpArg{static_cast<long long>(a.asInt())};
        case Kind::Unsigned:
        case Kind::Float:
            return OpArg{a.asDouble()};
        case Kind::String:
            return OpArg{std::string(a.str())};
        case Kind::Object:
            // Only an object with "ref" can be an argument. The "component" key is refused here,
            // because the argument is the object's id and not one of its components. As the value
            // is an object, a success from objectRef is a real id.
            if (a.contains("ref")) {
                std::optional<ObjectId> ref = fieldread::objectRef(a, false, c);
                if (!ref) return std::nullopt;
                return OpArg{*ref};
            }
            break;
        default:
            break;
    }
    c.error(a, "expected a number, a string, a boolean or {\"ref\": \"<id>\"}, found " + a.typeName());
    return std::nullopt;
}
}  // namespace

// Builds the handlers in a local event and moves it into the field only if every one is good, so a
// failure leaves the old event whole. Each handler is checked in steps that rely on the ones
// before: shape, target, component type, operation, the component on the target, then the
// argument. The first failed step ends that handler, and the loop goes on to the next.
bool FieldTraits<Event>::read(JsonValue j, Event& v, ReadContext& c) {
    if (!fieldread::expect(j.isArray(), j, "an array of handlers", c)) return false;
    Event out;
    bool ok = true;
    for (JsonValue h : j) {
        if (!h.isObject()) {
            c.error(h, "expected a handler {\"target\", \"component\", \"operation\", \"arg\"}, found " + h.typeName());
            ok = false;
            continue;
        }
        bool shapeOk = true;
        for (JsonValue member : membersByKey(h))
            if (std::find(kHandlerKeys.begin(), kHandlerKeys.end(), member.key()) == kHandlerKeys.end()) {
                c.error(member,
                        "unknown key of an event handler" + closestName(std::string(member.key()), kHandlerKeys));
                shapeOk = false;
            }
        // Runs even after an unknown key, so a handler that spells "target" as "targt" gets two
        // errors: the unknown key and the missing one. Once past this, the three values can be
        // read as strings.
        for (const char* k : {"target", "component", "operation"})
            if (JsonValue value = h.find(k); !value || !value.isString()) {
                c.error(h, k, std::string("an event handler needs \"") + k + "\" as a string");
                shapeOk = false;
            }
        if (!shapeOk) {
            ok = false;
            continue;
        }
        JsonValue target = h.find("target");
        std::string typeName(h.find("component").str());
        std::string opName(h.find("operation").str());
        ObjectId obj = c.objectById ? c.objectById(target.str()) : ObjectId{};
        if (obj.isNull()) {
            c.error(target, "no object has the id \"" + std::string(target.str()) + "\"");
            ok = false;
            continue;
        }
        const TypeInfo* type = Registry::instance().find(typeName);
        if (!type) {
            c.error(h.find("component"), "unknown component type \"" + typeName + "\"" +
                                             closestName(typeName, Registry::instance().names()));
            ok = false;
            continue;
        }
        const OpInfo* op = type->op(opName);
        if (!op) {
            std::vector<std::string> names;
            for (auto& o : type->ops) names.push_back(o.name);
            c.error(h.find("operation"),
                    type->name + " has no operation \"" + opName + "\"" + closestName(opName, names));
            ok = false;
            continue;
        }
        // Finding the type and its operation does not show that this object has such a component.
        // Handlers keep the component's id, so it must exist now.
        ComponentId comp = detail::findComponentOn(obj, *type);
        if (comp.isNull()) {
            c.error(h.find("component"),
                    "object \"" + std::string(target.str()) + "\" has no " + type->name + " component");
            ok = false;
            continue;
        }
        OpArg arg;
        JsonValue given = h.find("arg");
        if (given) {
            std::optional<OpArg> read = handlerArg(given, c);
            if (!read) {
                ok = false;
                continue;
            }
            arg = std::move(*read);
        }
        // Tested before the checks for a missing or needless argument; otherwise a handler without
        // "arg" would be told to add one, though a single argument could not satisfy the
        // operation.
        if (op->arg == ArgKind::Several) {
            c.error(h.find("operation"), type->name + "." + opName + " takes " + std::to_string(op->params.size()) +
                                             " arguments (" + op->argTypeName + "); a handler gives one at most");
            ok = false;
            continue;
        }
        if (op->arg == ArgKind::None && given) {
            c.error(given, type->name + "." + opName + " takes no argument");
            ok = false;
            continue;
        }
        if (op->arg != ArgKind::None && !given) {
            c.error(h, "arg", type->name + "." + opName + " needs an argument (" + op->argTypeName + ")");
            ok = false;
            continue;
        }
        // An empty answer means the argument suits the operation; an operation without this check
        // takes it as read.
        if (std::string problem = op->argProblem ? op->argProblem(arg) : ""; !problem.empty()) {
            c.error(given, type->name + "." + opName + " " + problem);
            ok = false;
            continue;
        }
        out.addPersistent(comp, opName, arg);
    }
    if (ok) v = std::move(out);
    return ok;
}

void FieldTraits<Event>::write(const Event& v, json& out) {
    out = json::array();
    for (auto& p : v.persistent()) {
        // A handler whose component has been removed is still listed, with "none" for its target
        // and component, so the output keeps one entry per handler.
        Component* c = detail::resolveComponent(p.target);
        out.push_back({{"target", c ? c->gameObject().path() : "none"},
                       {"component", c ? c->typeName() : "none"},
                       {"operation", p.operation}});
    }
}

// The schema of "arg" is empty and accepts anything, because what is valid depends on the
// operation named beside it; the reader checks that. "arg" is also left out of the required keys,
// as some operations take none.
void FieldTraits<Event>::schema(json& out) {
    out = {{"type", "array"},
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

}  // namespace truant
