#pragma once
// The base of every behaviour component. The engine calls the hooks; a component calls
// the engine only through this class, its GameObject and the engine's services.
#include <string>
#include <string_view>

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

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return activeAndEnabled_; }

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

private:
    friend class Engine;
    ComponentId id_;
    ObjectId owner_;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool activeAndEnabled_ = false;
};

}  // namespace truant
