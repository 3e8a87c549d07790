#pragma once
// The scene tree: the table of objects and components, the links between parents and
// children, activation, removal, copies and the look-ups in scene order. docs/engine.md
// has the rules.
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace truant {

class Component;
class EngineCore;
struct Remap;
struct TypeInfo;

class SceneTree {
public:
    // `engine` makes the guarded calls into components and keeps their routines and timed calls.
    SceneTree(EngineCore& engine, uint32_t serial) : engine_(engine), objects_(serial), components_(serial) {}
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // ---- the table ----
    GameObject* object(ObjectId id) const {
        auto* slot = objects_.get(id);
        return slot ? slot->get() : nullptr;
    }
    Component* component(ComponentId id) const {
        auto* slot = components_.get(id);
        return slot ? *slot : nullptr;
    }
    size_t objectCount() const { return objects_.liveCount(); }

    // ---- links ----
    // A new object: a root of the scene, or a child of `parent` (in the scene or not).
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // A new root that is not part of the scene: a template, or a scene being built.
    // Its subtree gets no notifications until attachToScene.
    GameObject& createDetached(std::string name);
    // Whether the object's root is a root of the scene (not a template or a scene being built).
    bool inScene(const GameObject& o) const;
    // Moves `child` under `parent` (last), or makes it a root of the scene (null); its
    // local pose stays as it is. Into its own subtree throws.
    void setParent(GameObject& child, GameObject* parent);
    // Moves the object to `index` among its siblings (clamped).
    void setSiblingIndex(GameObject& o, int index);

    // ---- activation ----
    // Makes a detached root a root of the scene (appended last) and activates it.
    void attachToScene(GameObject& root);
    // The same for several roots, appended in order (a scene that loads): every object
    // of them is in the scene and found by look-ups before the first of them is created.
    void attachToScene(const std::vector<ObjectId>& roots);
    Component& addComponent(GameObject& object, const TypeInfo& type);
    // Brings the object's subtree up to date with its own flag and its parent's, with the notifications.
    void propagateActive(GameObject& o);
    // Brings the component up to date with its flag and its object's, with the notifications.
    void refreshActiveAndEnabled(Component& c);
    // The first runs that fell due, in the order the components became due.
    void runStarts();

    // ---- removal ----
    // Removal takes effect at the end of the frame (processRemovals).
    void destroy(GameObject& object);
    // Removes a detached subtree now (templates and scenes that failed to build).
    void destroyDetached(GameObject& root);
    void processRemovals();
    // Removes every object of the scene now, with the notifications.
    void clearScene();

    // ---- copies ----
    // A deep copy of `original` and its subtree; references inside the subtree point
    // into the copy. The copy is a root of the scene, or a child of `parent`.
    GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject& instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation);

    // ---- look-ups, in scene order (depth first over the roots in order) ----
    const std::vector<ObjectId>& roots() const { return roots_; }
    // Visits objects in scene order; return false from `fn` to stop.
    void forEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive = true) const;
    GameObject* findWithTag(std::string_view tag) const;  // active objects only
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    Component* findComponentOfType(const TypeInfo& type, bool includeInactive = false) const;
    // A path of names from a root ("HUD/PopCanvas/PausePopup"); inactive objects included.
    GameObject* findByPath(std::string_view path) const;

    // Moves on whenever the hierarchy or the components change: lists built from the
    // tree in scene order are out of date once it has. Activation leaves it: such lists
    // hold the components of inactive objects too, and ask mayRun.
    uint64_t version() const { return version_; }
    // Whether the component in slot `index` gets per-frame calls now: it is enabled, its
    // object active in hierarchy, and its first run done. A dense table by slot, so that
    // the frame decides without touching the component. A freed slot reads false, and a
    // slot reused by a new component stays false until that one's first run. Every slot
    // a component was ever bound to has its entry.
    bool mayRun(uint32_t index) const { return mayRun_[index] != 0; }

    // Watched transforms whose world pose went stale (Transform::watchPose), each listed
    // once until its reader takes it off; ids of removed objects may stay until then.
    void noteMovedPose(ObjectId id);
    std::vector<ObjectId>& movedPoses() { return movedPoses_; }

private:
    GameObject& newObject(std::string name);
    void linkChild(GameObject& parent, GameObject& child, int index = -1);
    void unlink(GameObject& child);
    bool parentActive(const GameObject& o) const;
    void changed() { ++version_; }

    void markActiveInHierarchy(GameObject& o, std::vector<ObjectId>& marked);
    void becameActive(GameObject& o);
    void becameInactive(GameObject& o);
    void queueStart(Component& c);
    void updateMayRun(Component& c);
    void clearMayRun(ComponentId id);

    void collectSubtree(GameObject& root, std::vector<GameObject*>& out) const;
    void removeSubtreeNow(GameObject& root, bool notify);
    void compactRoots();

    GameObject& cloneSubtree(const GameObject& original, Remap& remap, Transform* parent);
    GameObject& copyDetached(const GameObject& original);

    EngineCore& engine_;
    SlotTable<std::unique_ptr<GameObject>, ObjectTag> objects_;
    SlotTable<Component*, ComponentTag> components_;
    std::vector<ObjectId> roots_;
    std::vector<ObjectId> pendingRemovals_;
    std::vector<ComponentId> startQueue_;
    std::vector<uint8_t> mayRun_;  // by component slot
    std::vector<ObjectId> movedPoses_;
    uint64_t version_ = 1;
    bool rootsStale_ = false;  // roots_ may hold ids of removed roots
};

}  // namespace truant
