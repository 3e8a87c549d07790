#pragma once
// The engine: the scene's objects and components, the frame loop, the clock, timed
// calls, routines, scenes and the services the game reaches. One engine is current at a
// time (the program's, or a test's). docs/engine.md has the rules.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/component.h"
#include "platform/core/engine_module.h"
#include "platform/core/event.h"
#include "platform/core/handle.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/core/scene_tree.h"
#include "platform/input/input.h"
#include "platform/services/ads.h"
#include "platform/services/app_services.h"
#include "platform/services/settings.h"
#include "platform/time/clock.h"
#include "platform/time/routine_scheduler.h"
#include "platform/time/timed_calls.h"

namespace truant {

class SceneManager;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    // ---- objects ----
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
    // A deep copy of `original` and its subtree; references inside the subtree point
    // into the copy. The copy is a root of the scene, or a child of `parent`.
    GameObject& instantiate(const GameObject& original, Transform* parent = nullptr) {
        return tree_.instantiate(original, parent);
    }
    GameObject& instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation) {
        return tree_.instantiate(original, position, rotation);
    }
    size_t objectCount() const { return tree_.objectCount(); }
    SceneTree& tree() { return tree_; }
    const SceneTree& tree() const { return tree_; }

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
    void reportError(ComponentId c, std::exception_ptr error, const char* hook);

    // ---- the frame ----
    // Frame times outside [kShortestFrameSeconds, kLongestFrameSeconds] are bounded (see clock.h).
    void frame(double realDeltaSeconds);
    const Clock& clock() const { return clock_; }
    double timeScale() const { return clock_.timeScale; }
    void setTimeScale(double scale);
    float deltaTime() const { return static_cast<float>(clock_.deltaTime); }
    uint64_t frameCount() const { return clock_.frameCount; }
    bool inFrame() const { return inFrame_; }

    // ---- modules: worlds stepped in each fixed step (engine_module.h) ----
    template <class M>
    M& module() {
        if (M* m = findModule<M>()) return *m;
        auto owned = std::make_unique<M>();
        M& m = *owned;
        addModule(typeid(M), M::kStepOrder, std::move(owned));
        return m;
    }
    template <class M>
    M* findModule() const {
        return static_cast<M*>(findModule(typeid(M)));
    }

    RoutineScheduler& routines() { return routines_; }
    // Whether a routine of the component may start: its object is active (else logged).
    bool routineMayStart(ComponentId c);
    TimedCalls& timedCalls() { return timedCalls_; }
    Input& input() { return input_; }
    AssetLibrary& assets() { return assets_; }
    SceneManager& scenes() { return *scenes_; }
    Settings& settings() { return settings_; }
    Ads& ads() { return ads_; }
    // The one generator of random numbers the game draws from; seeded, so a run replays.
    Random& random() { return random_; }

    // ---- the device ----
    void setApp(AppServices* app) { app_ = app ? app : &headlessApp_; }
    AppServices& app() { return *app_; }
    HeadlessApp& headlessApp() { return headlessApp_; }
    void setOrientation(ScreenOrientation o);
    void setCursorVisible(bool visible);
    void setCursorLock(CursorLockMode mode);
    // Opens an http or https address; anything else is refused with an error line.
    bool openUrl(const std::string& address);
    void quit();
    bool quitRequested() const { return quitRequested_; }

    // ---- trace: what the game did, for the runner and playtests ----
    using TraceSink = std::function<void(uint64_t frame, double unscaledTime, const std::string& event)>;
    int addTraceSink(TraceSink sink);
    void removeTraceSink(int token);
    void trace(const std::string& event);

    // ---- used by the scene manager ----
    // Removes every object of the scene now, with the notifications.
    void clearScene() { tree_.clearScene(); }
    // Tells the modules that a scene has loaded (after its objects were created).
    void sceneLoaded();

private:
    struct ObjectSlot {
        std::unique_ptr<GameObject> object;
    };

    void rebuildLists();

    void runFixedSteps();
    void runModuleFrameSteps();
    std::vector<EngineModule*> modulesNow() const;
    void addModule(std::type_index type, int order, std::unique_ptr<EngineModule> m);
    EngineModule* findModule(std::type_index type) const;
    static double boundedFrameTime(double seconds);
    struct HotEntry {
        Component* component;
        ComponentId id;
    };
    template <class Hook>
    void runList(std::vector<HotEntry>& list, const char* name, Hook hook);

    uint32_t serial_;  // tags every id this engine makes
    SceneTree tree_;
    std::vector<HotEntry> updateList_, lateList_, fixedList_, guiList_;
    uint64_t listsVersion_ = 0;  // the tree's version the lists were built from
    bool inFrame_ = false;

    struct ModuleSlot {
        std::type_index type;
        int order;
        std::unique_ptr<EngineModule> module;
    };
    std::vector<ModuleSlot> modules_;  // by step order

    Clock clock_;
    RoutineScheduler routines_;
    TimedCalls timedCalls_;
    Input input_;
    AssetLibrary assets_;
    Settings settings_;
    Ads ads_;
    Random random_;
    std::unique_ptr<SceneManager> scenes_;
    HeadlessApp headlessApp_;
    AppServices* app_ = &headlessApp_;
    bool quitRequested_ = false;

    struct TraceEntry {
        int token;
        TraceSink sink;
    };
    std::vector<TraceEntry> traceSinks_;
    int nextTraceToken_ = 1;
    int logToken_ = 0;

    Engine* previous_ = nullptr;
};

inline Engine& engine() { return Engine::current(); }

// ---- GameObject templates ----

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
        if (GameObject* o = Engine::current().object(child))
            if (auto r = o->getComponentInChildren<T>(includeInactive)) return r;
    return {};
}

template <class T>
Ref<T> GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o;
         o = o->transform_.parentId() ? Engine::current().object(o->transform_.parentId()) : nullptr)
        if (auto r = o->getComponent<T>()) return r;
    return {};
}

template <class T>
T& GameObject::addComponent() {
    return static_cast<T&>(addComponent(Registry::of<T>()));
}

}  // namespace truant
