#pragma once
// How each field type reads from a scene file, prints for playtests, describes itself
// in the schema, and follows a copy of its subtree. Included by registry.h.
#include <cmath>
#include <limits>
#include <list>
#include <optional>
#include <stdexcept>
#include <utility>

namespace truant {

namespace detail {
ComponentId findComponentOn(ObjectId object, const TypeInfo& type);
ObjectId objectOfComponent(ComponentId c);
std::string assetName(AssetId id);
const char* assetKind(AssetId id);
AssetId assetIdByName(const std::string& name);  // the running game's asset of that name, if any
bool isRegisteredComponentType(std::string_view name);
const TypeInfo* componentTypeByName(std::string_view name);
}  // namespace detail

inline bool expectType(bool ok, const json& j, const char* wanted, ReadContext& ctx, const std::string& path) {
    if (!ok) ctx.error(path, std::string("expected ") + wanted + ", found " + jsonTypeName(j));
    return ok;
}

// A double that converts to F without overflow (such a conversion is undefined).
template <class F>
bool fitsFloat(double d) {
    return std::isfinite(d) && std::abs(d) <= static_cast<double>(std::numeric_limits<F>::max());
}

template <class T>
struct FieldTraitsBase {
    static void remap(T&, const Remap&) {}
    static void label(T&, const char*) {}
};

template <>
struct FieldTraits<bool> : FieldTraitsBase<bool> {
    static std::string typeName() { return "bool"; }
    static bool read(const json& j, bool& v, ReadContext& c, const std::string& p) {
        if (!expectType(j.is_boolean(), j, "true or false", c, p)) return false;
        v = j.get<bool>();
        return true;
    }
    static json write(const bool& v) { return v; }
    static json schema() { return {{"type", "boolean"}}; }
};

template <class I>
struct FieldTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> : FieldTraitsBase<I> {
    static std::string typeName() { return "int"; }
    static bool read(const json& j, I& v, ReadContext& c, const std::string& p) {
        if (j.is_number_integer()) {
            auto x = j.get<long long>();
            if (x < static_cast<long long>(std::numeric_limits<I>::min()) ||
                x > static_cast<long long>(std::numeric_limits<I>::max())) {
                c.error(p, "integer " + std::to_string(x) + " is out of range");
                return false;
            }
            v = static_cast<I>(x);
            return true;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // Out-of-range float to integer conversions are undefined: check the target's range.
            if (std::floor(d) == d && std::abs(d) < 2147483648.0 &&
                d >= static_cast<double>(std::numeric_limits<I>::min()) &&
                d <= static_cast<double>(std::numeric_limits<I>::max())) {
                v = static_cast<I>(d);
                return true;
            }
        }
        c.error(p, "expected an integer, found " + jsonTypeName(j));
        return false;
    }
    static json write(const I& v) { return v; }
    static json schema() { return {{"type", "integer"}}; }
};

template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> : FieldTraitsBase<F> {
    static std::string typeName() { return "float"; }
    static bool read(const json& j, F& v, ReadContext& c, const std::string& p) {
        if (!expectType(j.is_number(), j, "a number", c, p)) return false;
        double d = j.get<double>();
        if (!fitsFloat<F>(d)) {
            c.error(p, "number " + j.dump() + " is out of range");
            return false;
        }
        v = static_cast<F>(d);
        return true;
    }
    static json write(const F& v) { return v; }
    static json schema() { return {{"type", "number"}}; }
};

template <>
struct FieldTraits<std::string> : FieldTraitsBase<std::string> {
    static std::string typeName() { return "string"; }
    static bool read(const json& j, std::string& v, ReadContext& c, const std::string& p) {
        if (!expectType(j.is_string(), j, "a string", c, p)) return false;
        v = j.get<std::string>();
        return true;
    }
    static json write(const std::string& v) { return v; }
    static json schema() { return {{"type", "string"}}; }
};

template <RegisteredEnum E>
struct FieldTraits<E> : FieldTraitsBase<E> {
    static std::string typeName() { return EnumTraits<E>::name; }
    static bool read(const json& j, E& v, ReadContext& c, const std::string& p) {
        std::vector<std::string> names;
        names.reserve(EnumTraits<E>::values.size());
        for (auto& [n, x] : EnumTraits<E>::values) names.push_back(n);
        if (j.is_string()) {
            if (auto e = enumFromName<E>(j.get<std::string>())) {
                v = *e;
                return true;
            }
            c.error(p, "unknown " + typeName() + " value \"" + j.get<std::string>() + "\"" +
                           closestName(j.get<std::string>(), names));
            return false;
        }
        if (j.is_number_integer()) {
            int x = j.get<int>();
            for (auto& [n, val] : EnumTraits<E>::values)
                if (val == x) {
                    v = static_cast<E>(x);
                    return true;
                }
            c.error(p, "no " + typeName() + " value has the number " + std::to_string(x));
            return false;
        }
        c.error(p, "expected a " + typeName() + " value name or number, found " + jsonTypeName(j));
        return false;
    }
    static json write(const E& v) { return enumName(v); }
    static json schema() {
        json names = json::array();
        json numbers = json::array();
        for (auto& [n, x] : EnumTraits<E>::values) {
            names.push_back(n);
            numbers.push_back(x);
        }
        return {{"oneOf", json::array({{{"enum", names}}, {{"enum", numbers}}})}};
    }
};

template <class V>
bool readFloats(const json& j, V& v, int n, ReadContext& c, const std::string& p) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) {
        c.error(p, "expected an array of " + std::to_string(n) + " numbers, found " + jsonTypeName(j));
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            c.error(p + "/" + std::to_string(i), "expected a number, found " + jsonTypeName(j[i]));
            return false;
        }
        double d = j[i].template get<double>();
        if (!fitsFloat<float>(d)) {
            c.error(p + "/" + std::to_string(i), "number " + j[i].dump() + " is out of range");
            return false;
        }
        v[i] = static_cast<float>(d);
    }
    return true;
}

inline json floatArraySchema(int n) {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", n}, {"maxItems", n}};
}

template <>
struct FieldTraits<glm::vec3> : FieldTraitsBase<glm::vec3> {
    static std::string typeName() { return "vector3"; }
    static bool read(const json& j, glm::vec3& v, ReadContext& c, const std::string& p) {
        return readFloats(j, v, 3, c, p);
    }
    static json write(const glm::vec3& v) { return json::array({v.x, v.y, v.z}); }
    static json schema() { return floatArraySchema(3); }
};

template <>
struct FieldTraits<glm::vec2> : FieldTraitsBase<glm::vec2> {
    static std::string typeName() { return "vector2"; }
    static bool read(const json& j, glm::vec2& v, ReadContext& c, const std::string& p) {
        return readFloats(j, v, 2, c, p);
    }
    static json write(const glm::vec2& v) { return json::array({v.x, v.y}); }
    static json schema() { return floatArraySchema(2); }
};

template <>
struct FieldTraits<Color> : FieldTraitsBase<Color> {
    static std::string typeName() { return "colour"; }
    static bool read(const json& j, Color& v, ReadContext& c, const std::string& p) {
        if (!j.is_array() || j.size() != 4) {
            c.error(p, "expected a colour [r,g,b,a] with channels 0-255, found " + jsonTypeName(j));
            return false;
        }
        uint8_t ch[4];
        for (int i = 0; i < 4; ++i) {
            if (!j[i].is_number_integer() || j[i].get<long long>() < 0 || j[i].get<long long>() > 255) {
                c.error(p + "/" + std::to_string(i), "expected a channel from 0 to 255, found " + j[i].dump());
                return false;
            }
            ch[i] = static_cast<uint8_t>(j[i].get<int>());
        }
        v = Color{ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    static json write(const Color& v) { return json::array({v.r, v.g, v.b, v.a}); }
    static json schema() {
        return {{"type", "array"},
                {"items", {{"type", "integer"}, {"minimum", 0}, {"maximum", 255}}},
                {"minItems", 4},
                {"maxItems", 4}};
    }
};

inline json refSchema(bool component) {
    json props = {{"ref", {{"type", "string"}}}};
    if (component) props["component"] = {{"type", "string"}};
    return {{"oneOf", json::array({{{"type", "null"}},
                                   {{"type", "object"},
                                    {"properties", props},
                                    {"required", json::array({"ref"})},
                                    {"additionalProperties", false}}})}};
}

// Reads {"ref": "<id>"} (or null) to an object id; false on error.
bool readObjectRef(const json& j, ObjectId& out, ReadContext& c, const std::string& p, bool allowComponentKey);

template <class T>
struct FieldTraits<Ref<T>> {
    static constexpr bool kObject = isObjectLike<T>;
    static std::string typeName() {
        if constexpr (std::is_same_v<T, GameObject>)
            return "object reference";
        else if constexpr (std::is_same_v<T, Transform>)
            return "transform reference";
        else
            return detail::typeNameOf<T>() + std::string(" reference");
    }
    static bool read(const json& j, Ref<T>& v, ReadContext& c, const std::string& p) {
        ObjectId obj;
        if (!readObjectRef(j, obj, c, p, !kObject)) return false;
        if (obj.isNull()) {
            v.reset();
            return true;
        }
        if constexpr (kObject) {
            v = Ref<T>(obj);
            return true;
        } else {
            const TypeInfo& wanted = Registry::of<T>();
            const TypeInfo* type = &wanted;
            if (j.contains("component")) {
                if (!j["component"].is_string()) {
                    c.error(p + "/component", "expected a component type name");
                    return false;
                }
                std::string name = j["component"].get<std::string>();
                type = detail::componentTypeByName(name);
                if (!type) {
                    c.error(p + "/component", "unknown component type \"" + name + "\"" +
                                                  closestName(name, Registry::instance().names()));
                    return false;
                }
            }
            ComponentId comp = detail::findComponentOn(obj, *type);
            if (comp.isNull()) {
                c.error(p, "object \"" + j["ref"].get<std::string>() + "\" has no " + type->name + " component");
                return false;
            }
            if (!wanted.matches(*detail::resolveComponent(comp))) {
                c.error(p, "component " + type->name + " is not a " + wanted.name);
                return false;
            }
            v = Ref<T>(comp);
            return true;
        }
    }
    static json write(const Ref<T>& v) {
        if constexpr (kObject) {
            return v.get() ? json(objectPath(v.id())) : json("none");
        } else {
            return v.get() ? json(objectPath(detail::objectOfComponent(v.id()))) : json("none");
        }
    }
    static json schema() { return refSchema(!kObject); }
    static void remap(Ref<T>& v, const Remap& r) {
        if constexpr (kObject) {
            auto it = r.objects.find(v.id());
            if (it != r.objects.end()) v = Ref<T>(it->second);
        } else {
            auto it = r.components.find(v.id());
            if (it != r.components.end()) v = Ref<T>(it->second);
        }
    }
    static void label(Ref<T>& v, const char* name) { v.setLabel(name); }
};

template <class T>
struct FieldTraits<Asset<T>> {
    static std::string typeName() { return std::string(T::kKind) + " asset"; }
    static bool read(const json& j, Asset<T>& v, ReadContext& c, const std::string& p) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string() || j.size() != 1) {
            c.error(
                p, std::string("expected {\"asset\": \"<name>\"} naming a ") + T::kKind + ", found " + jsonTypeName(j));
            return false;
        }
        std::string name = j["asset"].get<std::string>();
        AssetId id = c.assetByName ? c.assetByName(name) : AssetId{};
        if (id.isNull()) {
            c.error(p + "/asset", "no asset named \"" + name + "\"");
            return false;
        }
        if (std::string_view(detail::assetKind(id)) != T::kKind) {
            c.error(p + "/asset", "asset \"" + name + "\" is a " + detail::assetKind(id) + ", not a " + T::kKind);
            return false;
        }
        v = Asset<T>(id);
        return true;
    }
    static json write(const Asset<T>& v) { return v.get() ? json(detail::assetName(v.id())) : json("none"); }
    static json schema() {
        return {{"oneOf", json::array({{{"type", "null"}},
                                       {{"type", "object"},
                                        {"properties", {{"asset", {{"type", "string"}}}}},
                                        {"required", json::array({"asset"})},
                                        {"additionalProperties", false}}})}};
    }
    static void remap(Asset<T>&, const Remap&) {}
    static void label(Asset<T>& v, const char* name) { v.setLabel(name); }
};

template <class Seq>
struct SequenceTraits {
    using T = typename Seq::value_type;
    static std::string typeName() { return "array of " + FieldTraits<T>::typeName(); }
    static bool read(const json& j, Seq& v, ReadContext& c, const std::string& p) {
        if (!expectType(j.is_array(), j, "an array", c, p)) return false;
        Seq out;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            T item{};
            if (FieldTraits<T>::read(j[i], item, c, p + "/" + std::to_string(i)))
                out.push_back(std::move(item));
            else
                ok = false;
        }
        if (ok) v = std::move(out);
        return ok;
    }
    static json write(const Seq& v) {
        json a = json::array();
        for (auto& x : v) a.push_back(FieldTraits<T>::write(x));
        return a;
    }
    static json schema() { return {{"type", "array"}, {"items", FieldTraits<T>::schema()}}; }
    static void remap(Seq& v, const Remap& r) {
        for (auto& x : v) FieldTraits<T>::remap(x, r);
    }
    static void label(Seq& v, const char* name) {
        for (auto& x : v) FieldTraits<T>::label(x, name);
    }
};

template <class T>
struct FieldTraits<std::vector<T>> : SequenceTraits<std::vector<T>> {};
template <class T>
struct FieldTraits<std::list<T>> : SequenceTraits<std::list<T>> {};

template <Record R>
struct FieldTraits<R> {
    static std::string typeName() { return R::kRecordName; }
    static bool read(const json& j, R& v, ReadContext& c, const std::string& p) {
        if (!expectType(j.is_object(), j, std::string(std::string("a ") + R::kRecordName + " record").c_str(), c, p))
            return false;
        const auto& fields = recordFields<R>();
        bool ok = true;
        std::vector<std::string> names;
        names.reserve(fields.size());
        for (auto& f : fields) names.push_back(f.name);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* f = nullptr;
            for (auto& x : fields)
                if (x.name == it.key()) f = &x;
            if (!f) {
                c.error(p + "/" + it.key(),
                        std::string("unknown field of ") + R::kRecordName + closestName(it.key(), names));
                ok = false;
                continue;
            }
            ok = f->read(&v, it.value(), c, p + "/" + it.key()) && ok;
        }
        return ok;
    }
    static json write(const R& v) {
        json o = json::object();
        for (auto& f : recordFields<R>()) o[f.name] = f.write(&v);
        return o;
    }
    static json schema() {
        json props = json::object();
        for (auto& f : recordFields<R>()) props[f.name] = f.schema();
        return {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
    }
    static void remap(R& v, const Remap& r) {
        for (auto& f : recordFields<R>()) f.remap(&v, r);
    }
    static void label(R& v, const char*) {
        for (auto& f : recordFields<R>()) f.label(&v);
    }
};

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
        ReadContext context;
        context.objectById = [](const std::string&) { return ObjectId{}; };
        context.assetByName = [](const std::string& name) { return assetIdByName(name); };
        A value{};
        if (FieldTraits<A>::read(v->value, value, context, "")) return value;
        // The reader's line is ": /0: expected ..." with no file to name.
        std::string why = context.errors.empty() ? "" : context.errors[0];
        if (why.rfind(": ", 0) == 0) why.erase(0, 2);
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
    if constexpr (RegisteredEnum<A>)
        for (auto& [n, v] : EnumTraits<A>::values) p.enumValues.push_back(n);
    p.problem = [](const OpArg& arg) {
        std::string problem;
        tryConvertArg<A>(arg, problem);
        return problem;
    };
    return p;
}

template <class R>
std::string resultTypeName() {
    if constexpr (std::is_void_v<R> || std::is_same_v<R, Routine>)
        return "";
    else
        return FieldTraits<std::decay_t<R>>::typeName();
}

template <class R>
json writeResult(const R& result) {
    return FieldTraits<R>::write(result);
}

}  // namespace detail

}  // namespace truant
