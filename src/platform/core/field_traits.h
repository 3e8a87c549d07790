#pragma once
// How each field type reads from a scene file, prints for playtests, describes itself
// in the schema, and follows a copy of its subtree. Readers read the scene file's values
// (JsonValue) directly; values and schemas are written through the helpers below, so no
// registration compiles the JSON library. Included by core/registration.h.
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/color.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/registry.h"
#include "platform/scene/json_doc.h"

namespace truant {

template <class T, class = void>
struct FieldTraits;  // typeName, read, write, schema, remap, label for each field type

// A record (a value type made of fields, like an objective) names itself and describes
// its fields, in its own file (core/registration.h):
//   struct Objectives { static constexpr const char* kRecordName = "Objectives"; ...
//                       static void describe(FieldListBuilder<Objectives>& b); };
template <class R>
concept Record = requires(FieldListBuilder<R>& b) {
    R::kRecordName;
    R::describe(b);
};

template <class R>
const std::vector<FieldInfo>& recordFields();

namespace detail {
ComponentId findComponentOn(ObjectId object, const TypeInfo& type);
ObjectId objectOfComponent(ComponentId c);
std::string assetName(AssetId id);
const char* assetKind(AssetId id);
const TypeInfo* componentTypeByName(std::string_view name);
}  // namespace detail

// Writing values and schemas into a JSON value the caller owns.
namespace jsonout {
void null(json& out);
void boolean(json& out, bool v);
void integer(json& out, long long v);
void unsignedInteger(json& out, unsigned long long v);
void number(json& out, double v);
void string(json& out, std::string_view v);
void array(json& out);                             // an empty array
json& append(json& array);                         // a new element at the end
void object(json& out);                            // an empty object
json& member(json& object, std::string_view key);  // the member, made null if new

void typeSchema(json& out, const char* type);  // {"type": type}
void floatArraySchema(json& out, int n);
void colourSchema(json& out);
void enumSchema(json& out, const std::vector<std::pair<std::string, int>>& values);
void refSchema(json& out, bool component);
void assetSchema(json& out);
json& arraySchema(json& out);  // {"type": "array", "items": <returned>}
void recordSchema(json& out, const std::vector<FieldInfo>& fields);
void record(json& out, const std::vector<FieldInfo>& fields, const void* self);
}  // namespace jsonout

// Shared by the readers; each adds its error to `c` and returns false (or nullopt) on a problem.
namespace fieldread {
bool expect(bool ok, JsonValue j, const char* wanted, ReadContext& c);
// An integer in [min, max]: an integer, or a float with no fraction.
std::optional<long long> integer(JsonValue j, long long min, long long max, ReadContext& c);
// A number that fits a float (`isFloat`) or a double.
std::optional<double> number(JsonValue j, bool isFloat, ReadContext& c);
bool floats(JsonValue j, float* out, int n, ReadContext& c);
std::optional<int> enumValue(JsonValue j, const char* name, const std::vector<std::pair<std::string, int>>& values,
                             ReadContext& c);
// {"ref": "<id>"} (with "component" for component references), or null: the object, or
// a null id for null.
std::optional<ObjectId> objectRef(JsonValue j, bool allowComponentKey, ReadContext& c);
// The component of type `wanted` (or the one the value's "component" names) on `object`.
std::optional<ComponentId> componentOn(JsonValue j, ObjectId object, const TypeInfo& wanted, ReadContext& c);
// {"asset": "<name>"} naming an asset of `kind`, or null.
std::optional<AssetId> assetRef(JsonValue j, const char* kind, ReadContext& c);
bool record(JsonValue j, const char* recordName, const std::vector<FieldInfo>& fields, void* self, ReadContext& c);
}  // namespace fieldread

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
    static bool read(JsonValue j, bool& v, ReadContext& c);
    static void write(const bool& v, json& out) { jsonout::boolean(out, v); }
    static void schema(json& out) { jsonout::typeSchema(out, "boolean"); }
};

template <class I>
struct FieldTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> : FieldTraitsBase<I> {
    static_assert(sizeof(I) < sizeof(long long) || std::is_signed_v<I>, "no unsigned 64-bit fields");
    static std::string typeName() { return "int"; }
    static bool read(JsonValue j, I& v, ReadContext& c) {
        auto x = fieldread::integer(j, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), c);
        if (x) v = static_cast<I>(*x);
        return x.has_value();
    }
    static void write(const I& v, json& out) {
        if constexpr (std::is_signed_v<I>)
            jsonout::integer(out, v);
        else
            jsonout::unsignedInteger(out, v);
    }
    static void schema(json& out) { jsonout::typeSchema(out, "integer"); }
};

template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> : FieldTraitsBase<F> {
    static std::string typeName() { return "float"; }
    static bool read(JsonValue j, F& v, ReadContext& c) {
        auto x = fieldread::number(j, std::is_same_v<F, float>, c);
        if (x) v = static_cast<F>(*x);
        return x.has_value();
    }
    static void write(const F& v, json& out) { jsonout::number(out, static_cast<double>(v)); }
    static void schema(json& out) { jsonout::typeSchema(out, "number"); }
};

template <>
struct FieldTraits<std::string> : FieldTraitsBase<std::string> {
    static std::string typeName() { return "string"; }
    static bool read(JsonValue j, std::string& v, ReadContext& c);
    static void write(const std::string& v, json& out) { jsonout::string(out, v); }
    static void schema(json& out) { jsonout::typeSchema(out, "string"); }
};

template <RegisteredEnum E>
struct FieldTraits<E> : FieldTraitsBase<E> {
    static std::string typeName() { return EnumTraits<E>::name; }
    static bool read(JsonValue j, E& v, ReadContext& c) {
        auto x = fieldread::enumValue(j, EnumTraits<E>::name, EnumTraits<E>::values, c);
        if (x) v = static_cast<E>(*x);
        return x.has_value();
    }
    static void write(const E& v, json& out) { jsonout::string(out, enumName(v)); }
    static void schema(json& out) { jsonout::enumSchema(out, EnumTraits<E>::values); }
};

template <>
struct FieldTraits<glm::vec3> : FieldTraitsBase<glm::vec3> {
    static std::string typeName() { return "vector3"; }
    static bool read(JsonValue j, glm::vec3& v, ReadContext& c);
    static void write(const glm::vec3& v, json& out);
    static void schema(json& out) { jsonout::floatArraySchema(out, 3); }
};

template <>
struct FieldTraits<glm::vec2> : FieldTraitsBase<glm::vec2> {
    static std::string typeName() { return "vector2"; }
    static bool read(JsonValue j, glm::vec2& v, ReadContext& c);
    static void write(const glm::vec2& v, json& out);
    static void schema(json& out) { jsonout::floatArraySchema(out, 2); }
};

template <>
struct FieldTraits<Color> : FieldTraitsBase<Color> {
    static std::string typeName() { return "colour"; }
    static bool read(JsonValue j, Color& v, ReadContext& c);
    static void write(const Color& v, json& out);
    static void schema(json& out) { jsonout::colourSchema(out); }
};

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
    static bool read(JsonValue j, Ref<T>& v, ReadContext& c) {
        std::optional<ObjectId> object = fieldread::objectRef(j, !kObject, c);
        if (!object) return false;
        if (object->isNull()) {
            v.reset();
            return true;
        }
        if constexpr (kObject) {
            v = Ref<T>(*object);
        } else {
            std::optional<ComponentId> component = fieldread::componentOn(j, *object, Registry::of<T>(), c);
            if (!component) return false;
            v = Ref<T>(*component);
        }
        return true;
    }
    static void write(const Ref<T>& v, json& out) {
        if (!v.get())
            jsonout::string(out, "none");
        else if constexpr (kObject)
            jsonout::string(out, objectPath(v.id()));
        else
            jsonout::string(out, objectPath(detail::objectOfComponent(v.id())));
    }
    static void schema(json& out) { jsonout::refSchema(out, !kObject); }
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
    static bool read(JsonValue j, Asset<T>& v, ReadContext& c) {
        std::optional<AssetId> id = fieldread::assetRef(j, T::kKind, c);
        if (id) v = Asset<T>(*id);
        return id.has_value();
    }
    static void write(const Asset<T>& v, json& out) {
        jsonout::string(out, v.get() ? detail::assetName(v.id()) : std::string("none"));
    }
    static void schema(json& out) { jsonout::assetSchema(out); }
    static void remap(Asset<T>&, const Remap&) {}
    static void label(Asset<T>& v, const char* name) { v.setLabel(name); }
};

template <class Seq>
struct SequenceTraits {
    using T = typename Seq::value_type;
    static std::string typeName() { return "array of " + FieldTraits<T>::typeName(); }
    static bool read(JsonValue j, Seq& v, ReadContext& c) {
        if (!fieldread::expect(j.isArray(), j, "an array", c)) return false;
        Seq out;
        if constexpr (requires { out.reserve(j.size()); }) out.reserve(j.size());
        bool ok = true;
        for (JsonValue item : j) {
            T value{};
            if (FieldTraits<T>::read(item, value, c))
                out.push_back(std::move(value));
            else
                ok = false;
        }
        if (ok) v = std::move(out);
        return ok;
    }
    static void write(const Seq& v, json& out) {
        jsonout::array(out);
        for (auto& x : v) FieldTraits<T>::write(x, jsonout::append(out));
    }
    static void schema(json& out) { FieldTraits<T>::schema(jsonout::arraySchema(out)); }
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
    static bool read(JsonValue j, R& v, ReadContext& c) {
        return fieldread::record(j, R::kRecordName, recordFields<R>(), &v, c);
    }
    static void write(const R& v, json& out) { jsonout::record(out, recordFields<R>(), &v); }
    static void schema(json& out) { jsonout::recordSchema(out, recordFields<R>()); }
    static void remap(R& v, const Remap& r) {
        for (auto& f : recordFields<R>()) f.remap(&v, r);
    }
    static void label(R& v, const char*) {
        for (auto& f : recordFields<R>()) f.label(&v);
    }
};

template <>
struct FieldTraits<Event> {
    static std::string typeName() { return "event"; }
    static bool read(JsonValue j, Event& v, ReadContext& c);
    static void write(const Event& v, json& out);
    static void schema(json& out);
    static void remap(Event& v, const Remap& r) { v.remapTargets(r); }
    static void label(Event&, const char*) {}
};

}  // namespace truant
