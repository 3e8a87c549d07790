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
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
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

using OpArg = std::variant<std::monostate, long long, double, bool, std::string, ObjectId>;
enum class ArgKind { None, Int, Float, Bool, String, Enum, Object };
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

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::string argTypeName;  // "int", "PlayerState", ...
    std::vector<std::string> enumValues;
    std::function<void(Component&, const OpArg&)> call;
    // Why an argument does not suit the parameter ("expects an integer, got ..."); empty
    // when it does. Scene files are checked with it when they load.
    std::function<std::string(const OpArg&)> argProblem;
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
    const OpInfo* op(std::string_view n) const;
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
A convertArg(const OpArg& arg, const char* opName);
template <class A>
constexpr ArgKind argKindOf();
}  // namespace detail

class Routine;
void startRoutineOn(Component& c, Routine r);

template <class... A>
struct FirstArg {
    using type = void;
};
template <class A>
struct FirstArg<A> {
    using type = std::decay_t<A>;
};

template <class T>
class TypeBuilder : public FieldListBuilder<T> {
public:
    template <class R, class... A>
    TypeBuilder& op(const char* name, R (T::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "operations take no argument or one");
        OpInfo o;
        o.name = name;
        if constexpr (sizeof...(A) == 1) {
            using Arg = typename FirstArg<A...>::type;
            o.arg = detail::argKindOf<Arg>();
            o.argTypeName = FieldTraits<Arg>::typeName();
            if constexpr (RegisteredEnum<Arg>)
                for (auto& [n, v] : EnumTraits<Arg>::values) o.enumValues.push_back(n);
            o.argProblem = [](const OpArg& arg) {
                std::string problem;
                detail::tryConvertArg<Arg>(arg, problem);
                return problem;
            };
        }
        std::string opName = name;
        o.call = [fn, opName](Component& c, const OpArg& arg) {
            T& self = static_cast<T&>(c);
            if constexpr (sizeof...(A) == 0) {
                invokeOp<R>(c, [&] { return (self.*fn)(); });
            } else {
                auto value = detail::convertArg<typename FirstArg<A...>::type>(arg, opName.c_str());
                invokeOp<R>(c, [&] { return (self.*fn)(value); });
            }
        };
        ops.push_back(std::move(o));
        return *this;
    }
    std::vector<OpInfo> ops;

    // The component's own warnings for `truant check`: one line per problem.
    TypeBuilder& sceneCheck(std::vector<std::string> (T::*fn)() const) {
        checker = [fn](const Component& c) { return (static_cast<const T&>(c).*fn)(); };
        return *this;
    }
    std::function<std::vector<std::string>(const Component&)> checker;

private:
    template <class R, class F>
    static void invokeOp(Component& c, F&& f) {
        if constexpr (std::is_same_v<R, Routine>) {
            startRoutineOn(c, f());
        } else {
            f();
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
