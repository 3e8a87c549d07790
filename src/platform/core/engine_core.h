#pragma once
// The core of a running engine: what objects, transforms, components and events reach.
// The scene tree with its objects and components, the assets, the clock, the routines
// and timed calls of components, and the one guarded call into a component. `Engine`
// (platform/engine/engine.h) builds on it with the frame, the modules, the input and the
// services. One engine is current at a time (the program's, or a test's).
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/core/scene_tree.h"
#include "platform/time/clock.h"
#include "platform/time/routine_scheduler.h"
#include "platform/time/timed_calls.h"

namespace truant {

class EngineCore {
public:
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    // Inline: weak references and listeners ask for it on every resolve.
    static EngineCore& current() {
        if (!current_) throwNoEngine();
        return *current_;
    }
    static bool exists() { return current_ != nullptr; }

    // ---- objects: the scene tree's, handed on ----
    SceneTree& tree() { return tree_; }
    const SceneTree& tree() const { return tree_; }
    // A new object: a root of the scene, or a child of `parent` (in the scene or not).
    GameObject& createObject(std::string name, Transform* parent = nullptr) {
        return tree_.createObject(std::move(name), parent);
    }
    // A new root that is not part of the scene: a template, or a scene being built.
    // Its subtree gets no notifications until attachToScene.
    GameObject& createDetached(std::string name) { return tree_.createDetached(std::move(name)); }
    // Makes a detached root a root of the scene (appended last) and activates it.
    void attachToScene(GameObject& root) { tree_.attachToScene(root); }
    // The same for several roots, appended in order (a scene that loads): every object
    // of them is in the scene and found by look-ups before the first of them is created.
    void attachToScene(const std::vector<ObjectId>& roots) { tree_.attachToScene(roots); }
    GameObject* object(ObjectId id) const { return tree_.object(id); }
    Component* component(ComponentId id) const { return tree_.component(id); }
    Component& addComponent(GameObject& object, const TypeInfo& type) { return tree_.addComponent(object, type); }
    // Removal takes effect at the end of the frame.
    void destroy(GameObject& object) { tree_.destroy(object); }
    // Removes a detached subtree now (templates and scenes that failed to build).
    void destroyDetached(GameObject& root) { tree_.destroyDetached(root); }
    // Removes every object of the scene now, with the notifications.
    void clearScene() { tree_.clearScene(); }
    // A deep copy of `original` and its subtree; references inside the subtree point
    // into the copy. The copy is a root of the scene, or a child of `parent`.
    GameObject& instantiate(const GameObject& original, Transform* parent = nullptr) {
        return tree_.instantiate(original, parent);
    }
    GameObject& instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation) {
        return tree_.instantiate(original, position, rotation);
    }
    size_t objectCount() const { return tree_.objectCount(); }

    // ---- look-ups, in scene order (depth first over the roots in order) ----
    const std::vector<ObjectId>& roots() const { return tree_.roots(); }
    GameObject* findWithTag(std::string_view tag) const { return tree_.findWithTag(tag); }  // active objects only
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const { return tree_.findAllWithTag(tag); }
    Component* findComponentOfType(const TypeInfo& type, bool includeInactive = false) const {
        return tree_.findComponentOfType(type, includeInactive);
    }
    template <class T>
    Ref<T> findObjectOfType(bool includeInactive = false) const {
        return Ref<T>(static_cast<T*>(findComponentOfType(Registry::of<T>(), includeInactive)));
    }
    // A path of names from a root ("HUD/PopCanvas/PausePopup"); inactive objects included.
    GameObject* findByPath(std::string_view path) const { return tree_.findByPath(path); }
    // Visits objects in scene order; return false from `fn` to stop.
    void forEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive = true) const {
        tree_.forEachObject(fn, includeInactive);
    }

    // ---- calling components ----
    // Runs an operation by name on every component of `object` that has it.
    void sendMessage(GameObject& object, std::string_view operation, const OpArg& arg = {});
    // The one guarded call into a component: errors are logged and stop only this call.
    template <class F>
    void call(Component& c, const char* hook, F&& f) {
        try {
            f();
        } catch (...) {
            reportError(c.id(), std::current_exception(), hook);
        }
    }
    void callOperation(Component& c, const OpInfo& op, const OpArg& arg = {});
    void reportError(ComponentId c, const std::exception_ptr& error, const char* hook);

    // ---- time, routines, timed calls, assets ----
    const Clock& clock() const { return clock_; }
    RoutineScheduler& routines() { return routines_; }
    // Whether a routine of the component may start: its object is active (else logged).
    bool routineMayStart(ComponentId c);
    TimedCalls& timedCalls() { return timedCalls_; }
    AssetLibrary& assets() { return assets_; }

protected:
    // Only an Engine is made: it becomes the current engine until it goes.
    EngineCore();
    ~EngineCore();

    uint32_t serial_;  // tags every id this engine makes
    SceneTree tree_;
    Clock clock_;
    RoutineScheduler routines_;
    TimedCalls timedCalls_;
    AssetLibrary assets_;

private:
    [[noreturn]] static void throwNoEngine();
    static inline EngineCore* current_ = nullptr;
    EngineCore* previous_ = nullptr;
};

// Needs the registry, which a component's own header does not include.
template <class T>
T& GameObject::addComponent() {
    return static_cast<T&>(addComponent(Registry::of<T>()));
}

}  // namespace truant
