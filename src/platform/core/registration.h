#pragma once
// What a registration includes: the type builder that lists a component type's fields
// and operations, and the field traits behind it. Headers do not include this file, so
// a component's header stays small. A registration names each member once:
//   REGISTER_COMPONENT(Blinker) {
//       FIELDS(lamp, period);            // scene-set fields, named as the members
//       WORKING_FIELDS(blinks);          // worked out by the component; playtests read them
//       READ_ONLY_PROPERTIES(isLit);     // the same for getters
//       OPS(Blink, Stop);                // operations callable by name
//       field("colour", &Blinker::tint);  // a field named otherwise than its member
//   }
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/field_traits.h"
#include "platform/core/hook_runner.h"
#include "platform/core/registry.h"

namespace truant {

// Lists the fields of a component type, an asset kind or a record, in declared order.
template <class Owner>
class FieldListBuilder {
public:
    using Self = Owner;  // FIELDS(...) and the other lists below name members of Self

    // A field that scene files set, copies copy and playtests read.
    template <class M, class C>
    requires std::is_base_of_v<C, Owner> FieldListBuilder& field(const char* name, M C::*member) {
        return fieldWith<FieldTraits<M>>(name, member);
    }

    // The same, read and written by `Traits` (typeName, read, write, schema, remap, label)
    // instead of the member type's own field traits.
    template <class Traits, class M, class C>
    requires std::is_base_of_v<C, Owner> FieldListBuilder& fieldWith(const char* name, M C::*member) {
        FieldInfo f;
        f.name = name;
        f.typeName = Traits::typeName();
        f.read = [member](void* o, JsonValue j, ReadContext& ctx) {
            return Traits::read(j, static_cast<Owner*>(o)->*member, ctx);
        };
        f.writeValue = [member](const void* o, json& out) {
            Traits::write(static_cast<const Owner*>(o)->*member, out);
        };
        f.writeSchema = [](json& out) { Traits::schema(out); };
        f.remap = [member](void* o, const Remap& r) { Traits::remap(static_cast<Owner*>(o)->*member, r); };
        f.copy = [member](void* d, const void* s) {
            static_cast<Owner*>(d)->*member = static_cast<const Owner*>(s)->*member;
        };
        f.label = [member, name](void* o) { Traits::label(static_cast<Owner*>(o)->*member, name); };
        fields.push_back(std::move(f));
        return *this;
    }

    // A field behind a getter and a setter instead of a member, so that the setter's rule
    // (a clamp, a range) holds for scene files, copies and playtests alike.
    template <class V, class Arg>
    FieldListBuilder& property(const char* name, V (Owner::*get)() const, void (Owner::*set)(Arg)) {
        using Traits = FieldTraits<V>;
        FieldInfo f;
        f.name = name;
        f.typeName = Traits::typeName();
        f.read = [get, set](void* o, JsonValue j, ReadContext& ctx) {
            Owner& self = *static_cast<Owner*>(o);
            V value = (self.*get)();
            if (!Traits::read(j, value, ctx)) return false;
            (self.*set)(value);
            return true;
        };
        f.writeValue = [get](const void* o, json& out) { Traits::write((static_cast<const Owner*>(o)->*get)(), out); };
        f.writeSchema = [](json& out) { Traits::schema(out); };
        f.remap = [](void*, const Remap&) {};
        f.copy = [get, set](void* d, const void* s) {
            (static_cast<Owner*>(d)->*set)((static_cast<const Owner*>(s)->*get)());
        };
        f.label = [](void*) {};
        fields.push_back(std::move(f));
        return *this;
    }

    // A field the component works out for itself: playtests read it, copies start it
    // afresh (as the component itself does), and a scene file that sets it is refused.
    template <class V, class C>
    requires std::is_base_of_v<C, Owner> FieldListBuilder& workingField(const char* name, V C::*member) {
        FieldInfo f = readOnly<V>(name);
        f.writeValue = [member](const void* o, json& out) {
            FieldTraits<V>::write(static_cast<const Owner*>(o)->*member, out);
        };
        f.label = [member, name](void* o) { FieldTraits<V>::label(static_cast<Owner*>(o)->*member, name); };
        fields.push_back(std::move(f));
        return *this;
    }

    // The same for a getter's value.
    template <class V>
    FieldListBuilder& readOnlyProperty(const char* name, V (Owner::*get)() const) {
        FieldInfo f = readOnly<V>(name);
        f.writeValue = [get](const void* o, json& out) {
            FieldTraits<V>::write((static_cast<const Owner*>(o)->*get)(), out);
        };
        fields.push_back(std::move(f));
        return *this;
    }

    // Runs after a scene file's value of the field added last was read: `fn(object)`
    // keeps the object's own rules, and when it returns a message, the value is refused
    // with that message.
    template <class F>
    FieldListBuilder& afterRead(F fn) {
        auto read = std::move(fields.back().read);
        fields.back().read = [read, fn](void* o, JsonValue j, ReadContext& ctx) {
            if (!read(o, j, ctx)) return false;
            if constexpr (std::is_void_v<decltype(fn(*static_cast<Owner*>(o)))>) {
                fn(*static_cast<Owner*>(o));
            } else {
                std::string problem = fn(*static_cast<Owner*>(o));
                if (!problem.empty()) {
                    ctx.error(j, problem);
                    return false;
                }
            }
            return true;
        };
        return *this;
    }

    std::vector<FieldInfo> fields;

private:
    template <class V>
    static FieldInfo readOnly(const char* name) {
        FieldInfo f;
        f.name = name;
        f.typeName = FieldTraits<V>::typeName();
        f.workedOut = true;
        f.read = [name](void*, JsonValue j, ReadContext& ctx) {
            ctx.error(j, std::string(name) + " is worked out at run time and cannot be set");
            return false;
        };
        f.writeSchema = [](json& out) { FieldTraits<V>::schema(out); };
        f.remap = [](void*, const Remap&) {};
        f.copy = [](void*, const void*) {};
        f.label = [](void*) {};
        return f;
    }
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

namespace detail {

template <class A>
struct IsAssetHandle : std::false_type {};
template <class T>
struct IsAssetHandle<Asset<T>> : std::true_type {
    using Kind = T;
};
template <class A>
struct IsRefHandle : std::false_type {};
template <class T>
struct IsRefHandle<Ref<T>> : std::true_type {};

template <class A>
constexpr ArgKind argKindOf() {
    if constexpr (std::is_same_v<A, bool>)
        return ArgKind::Bool;
    else if constexpr (RegisteredEnum<A>)
        return ArgKind::Enum;
    else if constexpr (std::is_integral_v<A>)
        return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<A>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<A, std::string>)
        return ArgKind::String;
    else if constexpr (std::is_same_v<A, Ref<GameObject>> || std::is_same_v<A, Ref<Transform>>)
        return ArgKind::Object;
    else if constexpr (IsAssetHandle<A>::value)
        return ArgKind::Asset;
    else if constexpr (IsRefHandle<A>::value)
        static_assert(sizeof(A) == 0, "a component reference cannot be an operation's parameter: take the object");
    else
        return ArgKind::Value;
}

// An operation's argument as the operation's parameter type; nullopt, with `problem` set
// ("expects an integer, got the string \"many\""), when the value is not one, or does not
// fit the type (such a conversion would be undefined).
template <class A>
std::optional<A> tryConvertArg(const OpArg& arg, std::string& problem) {
    auto refuse = [&](const std::string& wanted) -> std::optional<A> {
        problem = "expects " + wanted + ", got " + describeArg(arg);
        return std::nullopt;
    };
    if constexpr (std::is_same_v<A, bool>) {
        if (auto* b = std::get_if<bool>(&arg)) return *b;
        if (auto* s = std::get_if<std::string>(&arg)) {
            if (*s == "true") return true;
            if (*s == "false") return false;
        }
        return refuse("true or false");
    } else if constexpr (RegisteredEnum<A>) {
        if (auto* i = std::get_if<long long>(&arg)) {
            for (auto& [n, v] : EnumTraits<A>::values)
                if (v == *i) return static_cast<A>(v);
        }
        if (auto* s = std::get_if<std::string>(&arg)) {
            if (auto e = enumFromName<A>(*s)) return *e;
            long long x = 0;
            auto [ptr, ec] = std::from_chars(s->data(), s->data() + s->size(), x);
            if (ec == std::errc() && ptr == s->data() + s->size())
                for (auto& [n, v] : EnumTraits<A>::values)
                    if (v == x) return static_cast<A>(v);
        }
        return refuse(EnumTraits<A>::name);
    } else if constexpr (std::is_integral_v<A>) {
        const std::string range = "an integer from " + std::to_string(std::numeric_limits<A>::min()) + " to " +
                                  std::to_string(std::numeric_limits<A>::max());
        if (auto* i = std::get_if<long long>(&arg))
            return std::in_range<A>(*i) ? std::optional<A>(static_cast<A>(*i)) : refuse(range);
        if (auto* d = std::get_if<double>(&arg); d && std::floor(*d) == *d) {
            // Whole numbers in [min, 2^digits) fit; both bounds are exact as doubles.
            const double top = std::ldexp(1.0, std::numeric_limits<A>::digits);
            const double bottom = std::is_signed_v<A> ? -top : 0.0;
            if (*d >= bottom && *d < top) return static_cast<A>(*d);
            return refuse(range);
        }
        if (auto* s = std::get_if<std::string>(&arg)) {
            long long x = 0;
            auto [ptr, ec] = std::from_chars(s->data(), s->data() + s->size(), x);
            if (ptr == s->data() + s->size() && ec == std::errc::result_out_of_range) return refuse(range);
            if (ptr == s->data() + s->size() && ec == std::errc())
                return std::in_range<A>(x) ? std::optional<A>(static_cast<A>(x)) : refuse(range);
        }
        return refuse("an integer");
    } else if constexpr (std::is_floating_point_v<A>) {
        std::optional<double> x;
        if (auto* i = std::get_if<long long>(&arg)) x = static_cast<double>(*i);
        if (auto* d = std::get_if<double>(&arg)) x = *d;
        if (auto* s = std::get_if<std::string>(&arg)) {
            try {
                size_t used = 0;
                double parsed = std::stod(*s, &used);
                if (used == s->size()) x = parsed;
            } catch (const std::out_of_range&) {
                x = std::numeric_limits<double>::infinity();
            } catch (const std::invalid_argument&) {
            }
        }
        if (!x) return refuse("a number");
        if (!fitsFloat<A>(*x))
            return refuse("a number from " + formatNumber(std::numeric_limits<A>::lowest()) + " to " +
                          formatNumber(std::numeric_limits<A>::max()));
        return static_cast<A>(*x);
    } else if constexpr (std::is_same_v<A, std::string>) {
        if (auto* s = std::get_if<std::string>(&arg)) return *s;
        return refuse("a string");
    } else if constexpr (IsAssetHandle<A>::value) {
        // An asset by its name; none for no asset.
        using Kind = typename IsAssetHandle<A>::Kind;
        const std::string wanted = std::string("the name of a ") + Kind::kKind;
        if (std::holds_alternative<std::monostate>(arg)) return A();
        auto* s = std::get_if<std::string>(&arg);
        if (!s) return refuse(wanted);
        if (*s == "none") return A();
        AssetId id = assetIdByName(*s);
        if (!id.isNull() && std::string_view(assetKind(id)) == Kind::kKind) return A(id);
        refuse(wanted);
        problem += id.isNull() ? ", which names no asset" : std::string(", which names a ") + assetKind(id);
        return std::nullopt;
    } else if constexpr (argKindOf<A>() == ArgKind::Value) {
        // As a scene file writes a field of the type.
        auto* v = std::get_if<ArgValue>(&arg);
        if (!v) return refuse("a value of " + FieldTraits<A>::typeName());
        std::string why;
        auto doc = scenefiles::JsonDoc::parse(v->text, 64, why);
        if (doc) {
            ReadContext context;
            context.objectById = [](std::string_view) { return ObjectId{}; };
            context.assetByName = [](JsonValue name) { return assetIdByName(name.str()); };
            A value{};
            if (FieldTraits<A>::read(doc->root(), value, context)) return value;
            // The reader's line is ": /0: expected ..." with no file to name.
            why = context.errors.empty() ? "" : context.errors[0];
            if (why.rfind(": ", 0) == 0) why.erase(0, 2);
        }
        problem = "expects a value of " + FieldTraits<A>::typeName() + ", got " + describeArg(arg) +
                  (why.empty() ? "" : " (" + why + ")");
        return std::nullopt;
    } else {
        if (auto* o = std::get_if<ObjectId>(&arg)) return A(*o);
        if (std::holds_alternative<std::monostate>(arg)) return A();
        return refuse("an object");
    }
}

template <class A>
A convertArg(const OpArg& arg, const std::string& opName) {
    std::string problem;
    if (auto value = tryConvertArg<A>(arg, problem)) return std::move(*value);
    throw std::invalid_argument("operation " + opName + " " + problem);
}

template <class A>
ParamInfo paramInfo() {
    ParamInfo p;
    p.kind = argKindOf<A>();
    p.typeName = FieldTraits<A>::typeName();
    if constexpr (RegisteredEnum<A>) {
        p.enumValues.reserve(EnumTraits<A>::values.size());
        for (auto& [n, v] : EnumTraits<A>::values) p.enumValues.push_back(n);
    }
    p.problem = [](const OpArg& arg) {
        std::string problem;
        tryConvertArg<A>(arg, problem);
        return problem;
    };
    return p;
}

}  // namespace detail

class Routine;
void startRoutineOn(Component& c, Routine r);

template <class T>
class TypeBuilder : public FieldListBuilder<T> {
public:
    template <class R, class C, class... A>
    requires std::is_base_of_v<C, T> TypeBuilder& op(const char* name, R (C::*fn)(A...)) {
        return addOp<R, std::decay_t<A>...>(
            name, [fn](T& self, auto&&... a) -> R { return (self.*fn)(std::forward<decltype(a)>(a)...); });
    }
    template <class R, class C, class... A>
    requires std::is_base_of_v<C, T> TypeBuilder& op(const char* name, R (C::*fn)(A...) const) {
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

    // An object's own key stands for a component of this type ("rect").
    TypeBuilder& objectKey(const char* key) {
        key_ = key;
        return *this;
    }
    std::string key_;

private:
    template <class R, class... P, class F>
    TypeBuilder& addOp(const char* name, F fn) {
        constexpr size_t kCount = sizeof...(P);
        OpInfo o;
        o.name = name;
        o.params = {detail::paramInfo<P>()...};
        if constexpr (!std::is_void_v<R> && !std::is_same_v<R, Routine>)
            o.resultTypeName = FieldTraits<std::decay_t<R>>::typeName();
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
        o.invoke = [fn, opName](Component& c, const std::vector<OpArg>& args, json& result) {
            if (args.size() != kCount)
                throw std::invalid_argument("operation " + opName + " takes " + std::to_string(kCount) +
                                            (kCount == 1 ? " argument" : " arguments") + ", got " +
                                            std::to_string(args.size()));
            run<R, P...>(static_cast<T&>(c), fn, opName, args, &result, std::index_sequence_for<P...>{});
        };
        o.call = [fn, opName](Component& c, const OpArg& arg) {
            // Without a parameter the argument is not looked at (callers check it); a result is
            // not kept.
            if constexpr (kCount == 0) {
                run<R, P...>(static_cast<T&>(c), fn, opName, {}, nullptr, std::index_sequence_for<P...>{});
            } else if constexpr (kCount == 1) {
                run<R, P...>(static_cast<T&>(c), fn, opName, {arg}, nullptr, std::index_sequence_for<P...>{});
            } else {
                (void)fn;
                throw std::invalid_argument("operation " + opName + " takes " + std::to_string(kCount) +
                                            " arguments, not one");
            }
        };
        ops.push_back(std::move(o));
        return *this;
    }

    // Calls it with the arguments converted; what it returns goes to `result`, if any.
    template <class R, class... P, class F, size_t... I>
    static void run(T& self, const F& fn, const std::string& opName, const std::vector<OpArg>& args, json* result,
                    std::index_sequence<I...>) {
        // Converted in order, so the first bad argument is the one reported.
        [[maybe_unused]] auto label = [&](size_t i) {
            return sizeof...(P) == 1 ? opName : opName + "'s argument " + std::to_string(i + 1);
        };
        [[maybe_unused]] std::tuple<P...> values{detail::convertArg<P>(args[I], label(I))...};
        auto call = [&] { return fn(self, std::move(std::get<I>(values))...); };
        if constexpr (std::is_void_v<R>) {
            call();
            if (result) jsonout::null(*result);
        } else if constexpr (std::is_same_v<R, Routine>) {
            startRoutineOn(self, call());
            if (result) jsonout::null(*result);
        } else if (result) {
            FieldTraits<std::decay_t<R>>::write(call(), *result);
        } else {
            call();
        }
    }
};

template <class T, class Builder>
bool registerComponent(const char* name) {
    Builder b;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    // Over-aligned components would not fit the pool's slots.
    static_assert(alignof(T) <= ComponentPool::kAlignment, "a component type may not be over-aligned");
    info->pool = std::make_unique<ComponentPool>(sizeof(T));
    info->create = [pool = info->pool.get()] {
        T* made = new (*pool) T();
        made->madeIn(*pool);
        return std::unique_ptr<Component>(made);
    };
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
    info->objectKey = std::move(b.key_);
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>)
        info->hooks.update = &runHook<T, Hook::update>;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
        info->hooks.lateUpdate = &runHook<T, Hook::lateUpdate>;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>)
        info->hooks.fixedUpdate = &runHook<T, Hook::fixedUpdate>;
    if constexpr (!std::is_same_v<decltype(&T::onGUI), void (Component::*)()>) info->hooks.gui = &runHook<T, Hook::gui>;
    Registry::instance().add(typeid(T), std::move(info));
    return true;
}

// Lists an asset kind's fields: what an asset entry of a scene file sets besides "kind".
template <class T>
class AssetBuilder : public FieldListBuilder<T> {
public:
    // A file named relative to the assets folder; it must stay inside the folder.
    template <class C>
    requires std::is_base_of_v<C, T> AssetBuilder& file(const char* name, std::string C::*member) {
        this->field(name, member);
        auto read = std::move(this->fields.back().read);
        this->fields.back().read = [read, member](void* o, JsonValue j, ReadContext& ctx) {
            size_t before = ctx.errors.size();
            if (!read(o, j, ctx) || ctx.errors.size() != before) return false;
            if (ctx.checkAssetFile) ctx.checkAssetFile(j, static_cast<T*>(o)->*member);
            return ctx.errors.size() == before;
        };
        return *this;
    }

    // The asset is the prototype of the object at `key` (required), built with the file's
    // objects.
    template <class C>
    requires std::is_base_of_v<C, T> AssetBuilder& prototype(const char* key, ObjectId C::*member) {
        prototypeKey = key;
        setPrototype = [member](AssetBase& a, ObjectId id) { static_cast<T&>(a).*member = id; };
        return *this;
    }

    // A rule over the entry's keys: returns the problem with the entry, or "".
    AssetBuilder& entryRule(std::function<std::string(JsonValue)> rule) {
        rule_ = std::move(rule);
        return *this;
    }

    std::string prototypeKey;
    std::function<void(AssetBase&, ObjectId)> setPrototype;
    std::function<std::string(JsonValue)> rule_;
};

template <class T, class Builder>
bool registerAssetKind() {
    Builder b;
    auto info = std::make_unique<AssetKindInfo>();
    info->name = T::kKind;
    info->create = [] { return std::unique_ptr<AssetBase>(std::make_unique<T>()); };
    info->self = [](AssetBase& a) -> void* { return static_cast<T*>(&a); };
    info->fields = std::move(b.fields);
    info->prototypeKey = std::move(b.prototypeKey);
    info->setPrototype = std::move(b.setPrototype);
    info->entryRule = std::move(b.rule_);
    Registry::instance().addAssetKind(std::move(info));
    return true;
}

}  // namespace truant

// Registers an asset kind (named by T::kKind), from its own .cpp file:
//   REGISTER_ASSET(SoundClip) { file("file", &SoundClip::file); }
#define REGISTER_ASSET(T)                                                                                      \
    namespace {                                                                                                \
    struct T##_AssetRegistration : ::truant::AssetBuilder<T> {                                                 \
        T##_AssetRegistration();                                                                               \
    };                                                                                                         \
    [[maybe_unused]] const bool T##_assetRegistered = ::truant::registerAssetKind<T, T##_AssetRegistration>(); \
    }                                                                                                          \
    T##_AssetRegistration::T##_AssetRegistration()

// Registers a component type, from its own .cpp file:
//   REGISTER_COMPONENT(Blinker) { FIELDS(lamp, period); OPS(Blink); }
// Use it in the namespace the type lives in, with the unqualified type name.
#define REGISTER_COMPONENT(T)                                                                          \
    namespace {                                                                                        \
    struct T##_Registration : ::truant::TypeBuilder<T> {                                               \
        T##_Registration();                                                                            \
    };                                                                                                 \
    [[maybe_unused]] const bool T##_registered = ::truant::registerComponent<T, T##_Registration>(#T); \
    }                                                                                                  \
    T##_Registration::T##_Registration()

// Describes a record's fields, from its .cpp file, in the namespace the record's
// enclosing scope lives in (the record declares `static void describe(FieldListBuilder<R>&)`):
//   REGISTER_RECORD(ObjectiveManager::Objectives) { FIELDS(ObjectiveName, ObjectiveTime); }
#define REGISTER_RECORD(R)                                                                                          \
    namespace {                                                                                                     \
    struct TRUANT_CAT(RecordFields_, __LINE__) : ::truant::FieldListBuilder<R> {                                    \
        TRUANT_CAT(RecordFields_, __LINE__)();                                                                      \
    };                                                                                                              \
    }                                                                                                               \
    void R::describe(::truant::FieldListBuilder<R>& b) { b.fields = TRUANT_CAT(RecordFields_, __LINE__)().fields; } \
    TRUANT_CAT(RecordFields_, __LINE__)::TRUANT_CAT(RecordFields_, __LINE__)()

// Lists that name each member once, inside a registration: FIELDS(lamp, period) is
// field("lamp", &Self::lamp); field("period", &Self::period); and so on.
#define FIELDS(...) TRUANT_FOR_EACH(TRUANT_FIELD, __VA_ARGS__)
#define WORKING_FIELDS(...) TRUANT_FOR_EACH(TRUANT_WORKING_FIELD, __VA_ARGS__)
#define READ_ONLY_PROPERTIES(...) TRUANT_FOR_EACH(TRUANT_READ_ONLY_PROPERTY, __VA_ARGS__)
#define OPS(...) TRUANT_FOR_EACH(TRUANT_OP, __VA_ARGS__)

#define TRUANT_FIELD(member) this->field(#member, &Self::member);
#define TRUANT_WORKING_FIELD(member) this->workingField(#member, &Self::member);
#define TRUANT_READ_ONLY_PROPERTY(member) this->readOnlyProperty(#member, &Self::member);
#define TRUANT_OP(member) this->op(#member, &Self::member);

// TRUANT_FOR_EACH(m, a, b, c) is m(a) m(b) m(c), for up to 256 arguments.
#define TRUANT_CAT(a, b) TRUANT_CAT_(a, b)
#define TRUANT_CAT_(a, b) a##b
#define TRUANT_PARENS ()
#define TRUANT_EXPAND(...) TRUANT_EXPAND4(TRUANT_EXPAND4(TRUANT_EXPAND4(TRUANT_EXPAND4(__VA_ARGS__))))
#define TRUANT_EXPAND4(...) TRUANT_EXPAND3(TRUANT_EXPAND3(TRUANT_EXPAND3(TRUANT_EXPAND3(__VA_ARGS__))))
#define TRUANT_EXPAND3(...) TRUANT_EXPAND2(TRUANT_EXPAND2(TRUANT_EXPAND2(TRUANT_EXPAND2(__VA_ARGS__))))
#define TRUANT_EXPAND2(...) TRUANT_EXPAND1(TRUANT_EXPAND1(TRUANT_EXPAND1(TRUANT_EXPAND1(__VA_ARGS__))))
#define TRUANT_EXPAND1(...) __VA_ARGS__
#define TRUANT_FOR_EACH(macro, ...) __VA_OPT__(TRUANT_EXPAND(TRUANT_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define TRUANT_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(TRUANT_FOR_EACH_AGAIN TRUANT_PARENS(macro, __VA_ARGS__))
#define TRUANT_FOR_EACH_AGAIN() TRUANT_FOR_EACH_STEP
