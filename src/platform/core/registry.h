#pragma once
// The type registry: every component type registers once, from its own file, with its
// scene-set fields (in declared order) and the operations callable by name. Scene files,
// timed calls, messages, button bindings and playtests all go through it. Registrations
// themselves include core/registration.h.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/component_pool.h"
#include "platform/core/enum_traits.h"
#include "platform/core/handle.h"
#include "platform/core/record.h"

namespace truant {

namespace scenefiles {
class JsonValue;
}
using scenefiles::JsonValue;
using json = nlohmann::json;
class AssetBase;
class Component;
struct TypeInfo;

// ---- reading scene values -------------------------------------------------------

struct ReadContext {
    std::string file;
    std::vector<std::string> errors;
    // Resolve a scene id to a live (or staged) object; null when the id is unknown.
    std::function<ObjectId(std::string_view)> objectById;
    // Resolve the asset a name (a string value of the file) names; null when there is none.
    // The value, not only its text: where it was written decides which file's assets it names.
    std::function<AssetId(JsonValue name)> assetByName;
    // Checks an asset file name read from `at`, adding errors there; unset, any name goes.
    std::function<void(JsonValue at, const std::string& file)> checkAssetFile;
    // "FILE: PATH" of where the value at a path was written, when that is not `file` itself.
    std::function<std::string(const std::string&)> locate;

    // "FILE: PATH: message", PATH a JSON pointer ("/" for the whole file); names from
    // the file are shown with their control characters and bad bytes escaped.
    void error(const std::string& path, const std::string& message);
    // The same at a value of the file.
    void error(JsonValue at, const std::string& message);
    // The same at a key of the object `at` (the key may be missing).
    void error(JsonValue at, std::string_view key, const std::string& message);
};

// Maps ids inside a copied subtree to their copies.
struct Remap {
    std::unordered_map<ObjectId, ObjectId> objects;
    std::unordered_map<ComponentId, ComponentId> components;
};

// ---- arguments of operations called by name -------------------------------------

// A value as the JSON text a scene file writes for it (a list, a vector, a record), for a
// parameter of such a type.
struct ArgValue {
    explicit ArgValue(std::string json) : text(std::move(json)) {}
    std::string text;
    bool operator==(const ArgValue&) const = default;
};
using OpArg = std::variant<std::monostate, long long, double, bool, std::string, ObjectId, ArgValue>;
// Value: any other field type, given as JSON; Asset: an asset, given by its name; Several:
// an operation with more than one parameter (OpInfo::params has them).
enum class ArgKind { None, Int, Float, Bool, String, Enum, Object, Asset, Value, Several };
std::string describeArg(const OpArg& arg);

std::string closestName(const std::string& name, const std::vector<std::string>& candidates);
std::string formatNumber(double v);
std::string formatNumber(float v);
std::string objectPath(ObjectId id);

// ---- fields ---------------------------------------------------------------------

struct FieldInfo {
    std::string name;
    std::string typeName;
    bool workedOut = false;  // the component works it out itself: read, never set
    // Reads a scene file's value into the field of an object of the owning type; on a
    // problem adds errors and returns false.
    std::function<bool(void*, JsonValue, ReadContext&)> read;
    std::function<void(const void*, json&)> writeValue;
    std::function<void(json&)> writeSchema;
    std::function<void(void*, const Remap&)> remap;
    std::function<void(void*, const void*)> copy;
    std::function<void(void*)> label;

    // Reads a value given as a general JSON value (the window's inspector, tests) as a scene
    // file's value of the field, at the JSON path "/<field name>".
    bool readJson(void* self, const json& value, ReadContext& ctx) const;
    // The value as playtests read it.
    json write(const void* self) const;
    // The JSON Schema of the values a scene file may give it.
    json schema() const;
};

// ---- operations -----------------------------------------------------------------

struct ParamInfo {
    ArgKind kind = ArgKind::None;
    std::string typeName;                 // "int", "PlayerState", "array of string", ...
    std::vector<std::string> enumValues;  // an enumeration's value names
    // Why an argument does not suit the parameter ("expects an integer, got ..."); empty
    // when it does.
    std::function<std::string(const OpArg&)> problem;
};

struct OpInfo {
    std::string name;
    // The one parameter, as event handlers, messages and callOn give it: None without
    // one, Several with more than one (then argTypeName lists them).
    ArgKind arg = ArgKind::None;
    std::string argTypeName;  // "int", "PlayerState", ...
    std::vector<std::string> enumValues;
    std::function<void(Component&, const OpArg&)> call;
    // Why an argument does not suit the parameter ("expects an integer, got ..."); empty
    // when it does. Scene files are checked with it when they load.
    std::function<std::string(const OpArg&)> argProblem;

    // Every parameter in order, and what the operation returns ("" when nothing).
    std::vector<ParamInfo> params;
    std::string resultTypeName;
    // Runs it with one argument per parameter and writes what it returns to `result` as a
    // field of its type writes it (null when it returns nothing). A wrong count or a bad
    // argument throws.
    std::function<void(Component& c, const std::vector<OpArg>& args, json& result)> invoke;
};

namespace detail {
AssetId assetIdByName(std::string_view name);                     // the running game's asset of that name, if any
std::string parameterList(const std::vector<ParamInfo>& params);  // "string, float"
}  // namespace detail

// One entry of a per-hook list: the component, and its slot in the tree for mayRun.
struct HookEntry {
    Component* component;
    uint32_t slot;
};
class EngineCore;
// Runs one hook over consecutive entries that are all components of one exact type:
// made for that type at registration (core/hook_runner.h), it calls the type's own hook
// without going through the vtable. Null for a hook the type does not override.
using HookRunner = void (*)(EngineCore& core, const HookEntry* entries, size_t count, const char* hookName);

struct HookRunners {
    HookRunner update = nullptr, lateUpdate = nullptr, fixedUpdate = nullptr, gui = nullptr;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    // Where the type's components live, side by side in the order they are made.
    std::unique_ptr<ComponentPool> pool;
    std::function<bool(const Component&)> matches;  // is the component this type (or derived)?
    std::function<void*(Component&)> self;          // the component as the registered type
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    HookRunners hooks;
    // What `truant check` warns about a component as its scene sets it up (settings that
    // cannot work at run time); empty when the type checks nothing.
    std::function<std::vector<std::string>(const Component&)> sceneWarnings;
    // An object's own key that stands for a component of the type (an object's "rect" is
    // its RectTransform); empty when the type is only listed among "components".
    std::string objectKey;

    const FieldInfo* field(std::string_view n) const;
    // The first operation of that name. One name may be registered once per number of
    // parameters (ShowMessage(text) and ShowMessage(text, seconds)).
    const OpInfo* op(std::string_view n) const;
    // The operation of that name that takes `arguments` arguments.
    const OpInfo* op(std::string_view n, size_t arguments) const;
    std::vector<std::string> fieldNames() const;
};

// An asset kind, as scene files name it ("texture"), with the fields an asset entry sets.
struct AssetKindInfo {
    std::string name;
    std::function<std::unique_ptr<AssetBase>()> create;
    std::function<void*(AssetBase&)> self;  // the asset as the registered class
    std::vector<FieldInfo> fields;
    // The key of the object the asset is the prototype of (a template's "object"), built
    // with the file's objects; empty when there is none.
    std::string prototypeKey;
    std::function<void(AssetBase&, ObjectId)> setPrototype;
    // A rule over the entry's keys ("a mesh is a primitive or a file"): a problem with the
    // entry as a whole, or "".
    std::function<std::string(JsonValue entry)> entryRule;

    const FieldInfo* field(std::string_view n) const;
    std::vector<std::string> fieldNames() const;
};

class Registry {
public:
    static Registry& instance();
    const TypeInfo* find(std::string_view name) const;
    std::vector<std::string> names() const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }
    const TypeInfo* byCppType(std::type_index t) const;

    template <class T>
    static const TypeInfo& of() {
        const TypeInfo* info = instance().byCppType(typeid(T));
        if (!info) throw std::logic_error(std::string("component type not registered: ") + typeid(T).name());
        return *info;
    }

    void add(std::type_index t, std::unique_ptr<TypeInfo> info);

    // Asset kinds, each registered once from its own file with REGISTER_ASSET.
    const AssetKindInfo* assetKind(std::string_view name) const;
    std::vector<std::string> assetKindNames() const;  // sorted
    void addAssetKind(std::unique_ptr<AssetKindInfo> info);

private:
    std::vector<std::unique_ptr<AssetKindInfo>> assetKinds_;
    std::vector<std::unique_ptr<TypeInfo>> types_;
    // Looked up by views of scene text, without making a string of each.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace truant
