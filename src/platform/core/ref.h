#pragma once
// Weak references between scene objects, components and assets. A Ref holds an id,
// never a pointer; it reads empty once its target is removed. Calling through an empty
// Ref throws MissingReference, which the engine turns into one error line.
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/core/handle.h"
#include "platform/core/missing_reference.h"

namespace truant {

class GameObject;
class Transform;
class Component;
class AssetBase;

namespace detail {
GameObject* resolveObject(ObjectId id);
Component* resolveComponent(ComponentId id);
AssetBase* resolveAsset(AssetId id);
ObjectId idOf(const GameObject& o);
ObjectId idOf(const Transform& t);
ComponentId idOf(const Component& c);
AssetId idOf(const AssetBase& a);
Transform& transformOf(GameObject& o);
std::string describeEmpty(const char* typeName, const char* label);
// The registered name of a component type; "component" when it is not registered.
const char* componentTypeName(const std::type_info& type);
}  // namespace detail

template <class T>
inline constexpr bool isObjectLike = std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>;

namespace detail {
template <class T>
const char* typeNameOf() {
    if constexpr (std::is_same_v<T, GameObject>) {
        return "GameObject";
    } else if constexpr (std::is_same_v<T, Transform>) {
        return "Transform";
    } else {
        return componentTypeName(typeid(T));
    }
}
}  // namespace detail

template <class T>
class Ref {
public:
    using IdType = std::conditional_t<isObjectLike<T>, ObjectId, ComponentId>;

    Ref() = default;
    // From an id only on purpose: a component id that names no live T of this engine
    // makes an empty handle.
    explicit Ref(IdType id) : id_(checked(id)) {}
    Ref(T* target) : id_(target ? detail::idOf(*target) : IdType{}) {}  // NOLINT
    Ref(T& target) : id_(detail::idOf(target)) {}                       // NOLINT
    template <class U>
    requires(!isObjectLike<T> && !isObjectLike<U> && std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
        Ref(const Ref<U>& other)
        : id_(other.id()) {}  // NOLINT: derived to base

    // Copying keeps the label of the field that is assigned to: a Ref field stays
    // named after the field whatever is stored in it.
    Ref(const Ref& other) = default;
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): copying one id onto itself changes nothing
    Ref& operator=(const Ref& other) {
        id_ = other.id_;
        return *this;
    }

    T* get() const {
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::resolveObject(id_);
        } else if constexpr (std::is_same_v<T, Transform>) {
            GameObject* o = detail::resolveObject(id_);
            return o ? &detail::transformOf(*o) : nullptr;
        } else {
            // Every way in checks the type, and a live id names the same component for
            // as long as it lives.
            return static_cast<T*>(detail::resolveComponent(id_));
        }
    }
    T& operator*() const { return require(); }
    T* operator->() const { return &require(); }
    T& require() const {
        T* p = get();
        if (!p) throwMissing(detail::describeEmpty(detail::typeNameOf<T>(), label_));
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }

    IdType id() const { return id_; }
    void reset() { id_ = IdType{}; }
    const char* label() const { return label_; }
    void setLabel(const char* label) { label_ = label; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

private:
    static IdType checked(IdType id) {
        if constexpr (isObjectLike<T>) {
            return id;
        } else {
            return dynamic_cast<T*>(detail::resolveComponent(id)) ? id : IdType{};
        }
    }

    IdType id_{};
    const char* label_ = nullptr;
};

// A reference to an asset (a sound clip, a sprite, a template...).
template <class T>
class Asset {
public:
    Asset() = default;
    Asset(AssetId id) : id_(id) {}                          // NOLINT
    Asset(T* a) : id_(a ? detail::idOf(*a) : AssetId{}) {}  // NOLINT
    Asset(const Asset& other) = default;
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): copying one id onto itself changes nothing
    Asset& operator=(const Asset& other) {
        id_ = other.id_;
        return *this;
    }

    T* get() const { return dynamic_cast<T*>(detail::resolveAsset(id_)); }
    T& operator*() const { return require(); }
    T* operator->() const { return &require(); }
    T& require() const {
        T* p = get();
        if (!p) throwMissing(detail::describeEmpty(T::kKind, label_));
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }
    AssetId id() const { return id_; }
    void reset() { id_ = AssetId{}; }
    const char* label() const { return label_; }
    void setLabel(const char* label) { label_ = label; }
    friend bool operator==(const Asset& a, const Asset& b) { return a.id_ == b.id_; }

private:
    AssetId id_{};
    const char* label_ = nullptr;
};

// Indexes an array the way handlers expect: a missing element is a missing reference.
template <class V>
auto& at(V& array, long long index, const char* label = "array") {
    if (index < 0 || static_cast<size_t>(index) >= array.size())
        throwMissing(std::string("element ") + std::to_string(index) + " of " + label + " (it has " +
                     std::to_string(array.size()) + ")");
    return array[static_cast<size_t>(index)];
}

}  // namespace truant
