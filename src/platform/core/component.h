#pragma once
// The base of every behaviour component. The engine calls the hooks; a component calls
// the engine only through this class, its GameObject and the engine's services.
#include <new>
#include <string>
#include <string_view>

#include "platform/core/component_pool.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/time/routine.h"

namespace truant {

struct TypeInfo;
class Collider;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // A registered type's components come from its pool (component_pool.h); one made
    // with a plain `new` comes from the heap. Deleting one gives its room back to where
    // it came from.
    static void* operator new(std::size_t, ComponentPool& pool) { return pool.allocate(); }
    static void operator delete(void* p, ComponentPool& pool) noexcept { pool.release(p); }
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
    static void operator delete(Component* c, std::destroying_delete_t) noexcept {
        ComponentPool* pool = c->pool_;
        void* whole = dynamic_cast<void*>(c);
        c->~Component();
        if (pool)
            pool->release(whole);
        else
            ::operator delete(whole);
    }
    // Made in `pool` (only the registry's factory says so).
    void madeIn(ComponentPool& pool) { pool_ = &pool; }

    // --- hooks, in the words of the game's design ---
    virtual void awake() {}      // when created: once, when its object is first active
    virtual void onEnable() {}   // (enabled and active in hierarchy) became true
    virtual void onDisable() {}  // ... became false
    virtual void start() {}      // when it first runs, before its first update
    virtual void fixedUpdate() {}
    virtual void update() {}      // once per frame
    virtual void lateUpdate() {}  // after every update and the timed calls
    virtual void onGUI() {}       // immediate-mode drawing
    virtual void onDestroy() {}   // removed
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}

    // --- identity ---
    ComponentId id() const { return id_; }
    GameObject& gameObject() const;
    Transform& transform() const { return gameObject().transform(); }
    const TypeInfo& type() const { return *type_; }
    const std::string& typeName() const;

    ObjectId objectId() const { return owner_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return lifecycle_.activeAndEnabled; }
    bool hasStarted() const { return lifecycle_.started; }

    template <class T>
    Ref<T> getComponent() const {
        return gameObject().getComponent<T>();
    }

    // --- routines ---
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle& handle);
    void stopAllRoutines();

    // --- timed calls by operation name, in game time ---
    void invoke(std::string_view operation, double delay);
    void invokeRepeating(std::string_view operation, double firstDelay, double period);
    void cancelInvoke();
    void cancelInvoke(std::string_view operation);
    bool isInvoking(std::string_view operation) const;

    // ---- the scene tree's own ----
    struct Lifecycle {
        bool awoken = false;            // "when created" was called
        bool started = false;           // its first run was called
        bool startQueued = false;       // waits for its first run
        bool activeAndEnabled = false;  // enabled, and its object active in hierarchy
    };
    void bind(TreeKey, ComponentId id, ObjectId owner, const TypeInfo& type) {
        id_ = id;
        owner_ = owner;
        type_ = &type;
    }
    Lifecycle& lifecycle(TreeKey) { return lifecycle_; }

private:
    ComponentId id_;
    ObjectId owner_;
    const TypeInfo* type_ = nullptr;
    ComponentPool* pool_ = nullptr;
    bool enabled_ = true;
    Lifecycle lifecycle_;
};

// ---- GameObject's templates, which need Component whole ----

template <class T>
Ref<T> GameObject::getComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return Ref<T>(t);
    return {};
}

template <class T>
std::vector<Ref<T>> GameObject::getComponents() const {
    std::vector<Ref<T>> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(Ref<T>(t));
    return out;
}

template <class T>
Ref<T> GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && inScene()) return {};
    if (auto r = getComponent<T>()) return r;
    for (ObjectId child : transform_.children())
        if (GameObject* o = detail::resolveObject(child))
            if (auto r = o->getComponentInChildren<T>(includeInactive)) return r;
    return {};
}

template <class T>
Ref<T> GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o;
         o = o->transform_.parentId() ? detail::resolveObject(o->transform_.parentId()) : nullptr)
        if (auto r = o->getComponent<T>()) return r;
    return {};
}

}  // namespace truant
