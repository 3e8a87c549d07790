#pragma once
// The type registry: every component type registers once, from its own file, with its
// scene-set fields (in declared order) and the operations callable by name. Scene files,
// timed calls, messages, button bindings and playtests all go through it.
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/color.h"
#include "platform/core/handle.h"
#include "platform/core/printable.h"
#include "platform/core/ref.h"

namespace truant {

using json = nlohmann::json;
class Component;
struct TypeInfo;

// ---- reading scene values -------------------------------------------------------

struct ReadContext {
    std::string file;
    std::vector<std::string> errors;
    // Resolve a scene id to a live (or staged) object; null when the id is unknown.
    std::function<ObjectId(const std::string&)> objectById;
    // Resolve an asset by name; null when there is none.
    std::function<AssetId(const std::string&)> assetByName;

    // Names from the file are shown with their control characters and bad bytes escaped.
    void error(const std::string& path, const std::string& message) {
        errors.push_back(printable(file + ": " + (path.empty() ? "/" : path) + ": " + message));
    }
};

// Maps ids inside a copied subtree to their copies.
struct Remap {
    std::unordered_map<ObjectId, ObjectId> objects;
    std::unordered_map<ComponentId, ComponentId> components;
};

// ---- arguments of operations called by name -------------------------------------

// A value as a scene file writes it (a list, a vector, a record), for a parameter of such a type.
struct ArgValue {
    explicit ArgValue(json v) : value(std::move(v)) {}
    json value;
    bool operator==(const ArgValue& other) const { return value == other.value; }
};
using OpArg = std::variant<std::monostate, long long, double, bool, std::string, ObjectId, ArgValue>;
// Value: any other field type, given as JSON; Asset: an asset, given by its name; Several:
// an operation with more than one parameter (OpInfo::params has them).
enum class ArgKind { None, Int, Float, Bool, String, Enum, Object, Asset, Value, Several };
std::string describeArg(const OpArg& arg);

// ---- enumerations and records ---------------------------------------------------

// Specialise for each enumeration used in fields or operations:
//   template <> struct EnumTraits<PlayerState> {
//       static constexpr const char* name = "PlayerState";
//       static inline const std::vector<std::pair<std::string, int>> values = {{"onFoot", 0}, {"onRide", 1}};
//   };
template <class E>
struct EnumTraits;

template <class E>
concept RegisteredEnum = std::is_enum_v<E> && requires {
    EnumTraits<E>::values;
};

template <RegisteredEnum E>
std::optional<E> enumFromName(std::string_view name) {
    for (auto& [n, v] : EnumTraits<E>::values)
        if (n == name) return static_cast<E>(v);
    return std::nullopt;
}
template <RegisteredEnum E>
std::string enumName(E value) {
    for (auto& [n, v] : EnumTraits<E>::values)
        if (v == static_cast<int>(value)) return n;
    return std::to_string(static_cast<int>(value));
}

struct FieldInfo;
template <class Owner>
class FieldListBuilder;

// A record (a value type made of fields, like an objective) describes itself with
//   static void describe(FieldListBuilder<Objectives>& b) { b.field("ObjectiveName", &Objectives::ObjectiveName); }
template <class R>
concept Record = requires(FieldListBuilder<R>& b) {
    R::describe(b);
};

// ---- field traits ---------------------------------------------------------------

template <class T, class = void>
struct FieldTraits;  // read, write, schema, remap, label for each field type

std::string closestName(const std::string& name, const std::vector<std::string>& candidates);
std::string jsonTypeName(const json& j);
std::string formatNumber(double v);
std::string formatNumber(float v);
std::string objectPath(ObjectId id);

struct FieldInfo {
    std::string name;
    std::string typeName;
    bool workedOut = false;  // the component works it out itself: read, never set (property_field.h)
    std::function<bool(void*, const json&, ReadContext&, const std::string&)> read;
    std::function<json(const void*)> write;
    std::function<json()> schema;
    std::function<void(void*, const Remap&)> remap;
    std::function<void(void*, const void*)> copy;
    std::function<void(void*)> label;
};

template <class Owner>
class FieldListBuilder {
public:
    template <class M>
    FieldListBuilder& field(const char* name, M Owner::*member) {
        using Traits = FieldTraits<M>;
        FieldInfo f;
        f.name = name;
        f.typeName = Traits::typeName();
        f.read = [member](void* o, const json& j, ReadContext& ctx, const std::string& path) {
            return Traits::read(j, static_cast<Owner*>(o)->*member, ctx, path);
        };
        f.write = [member](const void* o) { return Traits::write(static_cast<const Owner*>(o)->*member); };
        f.schema = [] { return Traits::schema(); };
        f.remap = [member](void* o, const Remap& r) { Traits::remap(static_cast<Owner*>(o)->*member, r); };
        f.copy = [member](void* d, const void* s) {
            static_cast<Owner*>(d)->*member = static_cast<const Owner*>(s)->*member;
        };
        f.label = [member, name](void* o) { Traits::label(static_cast<Owner*>(o)->*member, name); };
        fields.push_back(std::move(f));
        return *this;
    }
    std::vector<FieldInfo> fields;
};

template <class R>
const std::vector<FieldInfo>& recordFields() {
    static const std::vector<FieldInfo> fields = [] {
        FieldListBuilder<R> b;
        R::describe(b);
        return std::move(b.fields);
    }();
    return fields;
}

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
    // Runs it with one argument per parameter; the result as a field of its type writes
    // it (null when it returns nothing). A wrong count or a bad argument throws.
    std::function<json(Component&, const std::vector<OpArg>&)> invoke;
};

struct HookFlags {
    bool update = false, lateUpdate = false, fixedUpdate = false, gui = false;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> matches;  // is the component this type (or derived)?
    std::function<void*(Component&)> self;          // the component as the registered type
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    HookFlags hooks;
    // What `truant check` warns about a component as its scene sets it up (settings that
    // cannot work at run time); empty when the type checks nothing.
    std::function<std::vector<std::string>(const Component&)> sceneWarnings;

    const FieldInfo* field(std::string_view n) const;
    // The first operation of that name. One name may be registered once per number of
    // parameters (ShowMessage(text) and ShowMessage(text, seconds)).
    const OpInfo* op(std::string_view n) const;
    // The operation of that name that takes `arguments` arguments.
    const OpInfo* op(std::string_view n, size_t arguments) const;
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

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

namespace detail {
template <class A>
std::optional<A> tryConvertArg(const OpArg& arg, std::string& problem);
template <class A>
A convertArg(const OpArg& arg, const std::string& opName);
template <class A>
constexpr ArgKind argKindOf();
template <class A>
ParamInfo paramInfo();
template <class R>
std::string resultTypeName();
template <class R>
json writeResult(const R& result);
// "string, float"
std::string parameterList(const std::vector<ParamInfo>& params);
}  // namespace detail

class Routine;
void startRoutineOn(Component& c, Routine r);

template <class T>
class TypeBuilder : public FieldListBuilder<T> {
public:
    template <class R, class... A>
    TypeBuilder& op(const char* name, R (T::*fn)(A...)) {
        return addOp<R, std::decay_t<A>...>(
            name, [fn](T& self, auto&&... a) -> R { return (self.*fn)(std::forward<decltype(a)>(a)...); });
    }
    template <class R, class... A>
    TypeBuilder& op(const char* name, R (T::*fn)(A...) const) {
        return addOp<R, std::decay_t<A>...>(
            name, [fn](T& self, auto&&... a) -> R { return (self.*fn)(std::forward<decltype(a)>(a)...); });
    }
    std::vector<OpInfo> ops;

    // The component's own warnings for `truant check`: one line per problem.
    TypeBuilder& sceneCheck(std::vector<std::string> (T::*fn)() const) {
        checker = [fn](const Component& c) { return (static_cast<const T&>(c).*fn)(); };
        return *this;
    }
    std::function<std::vector<std::string>(const Component&)> checker;

private:
    template <class R, class... P, class F>
    TypeBuilder& addOp(const char* name, F fn) {
        constexpr size_t kCount = sizeof...(P);
        OpInfo o;
        o.name = name;
        o.params = {detail::paramInfo<P>()...};
        o.resultTypeName = detail::resultTypeName<R>();
        std::string opName = name;
        if constexpr (kCount == 1) {
            const ParamInfo& only = o.params[0];
            o.arg = only.kind;
            o.argTypeName = only.typeName;
            o.enumValues = only.enumValues;
            o.argProblem = only.problem;
        } else if constexpr (kCount > 1) {
            o.arg = ArgKind::Several;
            o.argTypeName = detail::parameterList(o.params);
            o.argProblem = [list = o.argTypeName](const OpArg&) {
                return "takes " + std::to_string(kCount) + " arguments (" + list + "), not one";
            };
        }
        o.invoke = [fn, opName](Component& c, const std::vector<OpArg>& args) -> json {
            if (args.size() != kCount)
                throw std::invalid_argument("operation " + opName + " takes " + std::to_string(kCount) +
                                            (kCount == 1 ? " argument" : " arguments") + ", got " +
                                            std::to_string(args.size()));
            return run<R, P...>(static_cast<T&>(c), fn, opName, args, std::index_sequence_for<P...>{});
        };
        o.call = [invoke = o.invoke, opName](Component& c, const OpArg& arg) {
            // Without a parameter the argument is not looked at (callers check it).
            if constexpr (kCount == 0) {
                invoke(c, {});
            } else if constexpr (kCount == 1) {
                invoke(c, {arg});
            } else {
                throw std::invalid_argument("operation " + opName + " takes " + std::to_string(kCount) +
                                            " arguments, not one");
            }
        };
        ops.push_back(std::move(o));
        return *this;
    }

    template <class R, class... P, class F, size_t... I>
    static json run(T& self, const F& fn, const std::string& opName, const std::vector<OpArg>& args,
                    std::index_sequence<I...>) {
        // Converted in order, so the first bad argument is the one reported.
        [[maybe_unused]] auto label = [&](size_t i) {
            return sizeof...(P) == 1 ? opName : opName + "'s argument " + std::to_string(i + 1);
        };
        [[maybe_unused]] std::tuple<P...> values{detail::convertArg<P>(args[I], label(I))...};
        auto call = [&] { return fn(self, std::move(std::get<I>(values))...); };
        if constexpr (std::is_void_v<R>) {
            call();
            return nullptr;
        } else if constexpr (std::is_same_v<R, Routine>) {
            startRoutineOn(self, call());
            return nullptr;
        } else {
            return detail::writeResult<std::decay_t<R>>(call());
        }
    }
};

template <class T, class Builder>
bool registerComponent(const char* name) {
    Builder b;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info->matches = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    info->self = [](Component& c) -> void* { return static_cast<T*>(&c); };
    info->fields = std::move(b.fields);
    for (size_t i = 0; i < b.ops.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (b.ops[i].name == b.ops[j].name && b.ops[i].params.size() == b.ops[j].params.size())
                throw std::logic_error(std::string("operation registered twice with as many parameters: ") + name +
                                       "." + b.ops[i].name);
    info->ops = std::move(b.ops);
    info->sceneWarnings = std::move(b.checker);
    info->hooks.update = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    info->hooks.lateUpdate = !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
    info->hooks.fixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
    info->hooks.gui = !std::is_same_v<decltype(&T::onGUI), void (Component::*)()>;
    Registry::instance().add(typeid(T), std::move(info));
    return true;
}

}  // namespace truant

// Registers a component type, from its own .cpp file:
//   REGISTER_COMPONENT(Blinker) { field("lamp", &Blinker::lamp); op("Blink", &Blinker::Blink); }
// Use it in the namespace the type lives in, with the unqualified type name.
#define REGISTER_COMPONENT(T)                                                                          \
    namespace {                                                                                        \
    struct T##_Registration : ::truant::TypeBuilder<T> {                                               \
        T##_Registration();                                                                            \
    };                                                                                                 \
    [[maybe_unused]] const bool T##_registered = ::truant::registerComponent<T, T##_Registration>(#T); \
    }                                                                                                  \
    T##_Registration::T##_Registration()

#include "platform/core/field_traits.h"

namespace truant::detail {
template <class T>
const char* typeNameOf() {
    if constexpr (std::is_same_v<T, GameObject>) {
        return "GameObject";
    } else if constexpr (std::is_same_v<T, Transform>) {
        return "Transform";
    } else {
        const TypeInfo* info = Registry::instance().byCppType(typeid(T));
        return info ? info->name.c_str() : "component";
    }
}
}  // namespace truant::detail
