#pragma once
// The scene tree: the table of objects and components, the links between parents and
// children, and the look-ups in scene order. docs/engine.md has the rules.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace truant {

class Component;
class Engine;
struct TypeInfo;

class SceneTree {
public:
    explicit SceneTree(uint32_t serial) : objects_(serial), components_(serial) {}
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
    GameObject& createDetached(std::string name);
    // Whether the object's root is a root of the scene (not a template or a scene being built).
    bool inScene(const GameObject& o) const;

    // ---- look-ups, in scene order (depth first over the roots in order) ----
    const std::vector<ObjectId>& roots() const { return roots_; }
    // Visits objects in scene order; return false from `fn` to stop.
    void forEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive = true) const;
    GameObject* findWithTag(std::string_view tag) const;  // active objects only
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    Component* findComponentOfType(const TypeInfo& type, bool includeInactive = false) const;
    // A path of names from a root ("HUD/PopCanvas/PausePopup"); inactive objects included.
    GameObject* findByPath(std::string_view path) const;

    // Moves on whenever the hierarchy, an activation or the components change: lists
    // built from the tree are out of date once it has.
    uint64_t version() const { return version_; }
    // Counts removals that freed components: pointers to components taken before a
    // change of this count may dangle.
    uint64_t componentsFreed() const { return componentsFreed_; }

private:
    friend class Engine;
    friend class Transform;

    GameObject& newObject(std::string name);
    void linkChild(GameObject& parent, GameObject& child, int index = -1);
    void unlink(GameObject& child);
    bool parentActive(const GameObject& o) const;
    void changed() { ++version_; }

    SlotTable<std::unique_ptr<GameObject>, ObjectTag> objects_;
    SlotTable<Component*, ComponentTag> components_;
    std::vector<ObjectId> roots_;
    uint64_t version_ = 1;
    uint64_t componentsFreed_ = 0;
    bool rootsStale_ = false;  // roots_ may hold ids of removed roots
};

}  // namespace truant
