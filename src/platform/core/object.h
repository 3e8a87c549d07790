#pragma once
// Scene objects and their transforms. Objects live in the engine's slot table; code
// holds them by reference within one call and by Ref<GameObject> across frames.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/ref.h"
#include "platform/core/tree_key.h"

namespace truant {

class Component;
class GameObject;
struct TypeInfo;
struct OpArg_;

enum class Space { Self, World };

class Transform {
public:
    GameObject& gameObject() const;
    ObjectId objectId() const { return owner_; }

    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    glm::vec3 localEulerAngles() const;
    void setLocalPosition(glm::vec3 p) {
        localPosition_ = p;
        poseChanged();
    }
    void setLocalRotation(glm::quat q) {
        localRotation_ = glm::normalize(q);
        poseChanged();
    }
    void setLocalScale(glm::vec3 s) {
        localScale_ = s;
        poseChanged();
    }
    void setLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 position() const { return worldPose().position; }
    glm::quat rotation() const { return worldPose().rotation; }
    glm::vec3 eulerAngles() const;
    glm::vec3 lossyScale() const { return worldPose().scale; }
    void setPosition(glm::vec3 p);
    void setRotation(glm::quat q);
    void setEulerAngles(glm::vec3 degrees);
    void setPositionAndRotation(glm::vec3 p, glm::quat q);

    glm::vec3 forward() const;  // +Z
    glm::vec3 up() const;       // +Y
    glm::vec3 right() const;    // +X

    glm::mat4 localToWorld() const { return worldPose().matrix; }
    // Names the world pose as it is now: the same number while the pose stays the same
    // (a new one does not always mean a different pose).
    uint64_t worldPoseStamp() const { return worldPose().stamp; }
    glm::vec3 transformPoint(glm::vec3 local) const;
    glm::vec3 inverseTransformPoint(glm::vec3 world) const;

    // Rotate by Euler degrees (applied Z, then X, then Y) about own or world axes.
    void rotate(glm::vec3 eulerDegrees, Space space = Space::Self);
    // Turn around a world point about a world axis; the orientation turns with it.
    void rotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    // Point forward (+Z) at a world point, keeping `up` as close to up as it can.
    void lookAt(glm::vec3 target, glm::vec3 up = {0, 1, 0});

    Transform* parent() const;
    // Re-parent (nullptr makes it a root). Keeping the world pose recomputes the local one.
    void setParent(Transform* parent, bool keepWorldPose = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& child(int index) const;  // a missing child is a missing reference
    const std::vector<ObjectId>& children() const { return children_; }
    Transform& root() const;
    Transform* find(std::string_view childName) const;  // direct children only
    int siblingIndex() const;
    void setSiblingIndex(int index);
    bool isChildOf(const Transform& ancestor) const;
    ObjectId parentId() const { return parent_; }

    // ---- for a world that keeps its own copy of poses (the physics world) ----
    // A watched transform goes on its tree's list of moved ones (SceneTree::movedPoses)
    // when its world pose goes stale: a change of its own or of an ancestor's local pose
    // or parent. It is listed once until the list's reader takes it off.
    void watchPose() {
        if (poseWatchers_++ == 0 && worldStale_) listMoved();
    }
    void unwatchPose() { --poseWatchers_; }
    // Off the list; its pose is worked out now, so that its next change lists it again.
    void takeOffMovedList() {
        listedMoved_ = false;
        (void)worldPose();
    }

    // ---- the scene tree's own ----
    void setOwner(TreeKey, ObjectId owner) { owner_ = owner; }
    void setParentId(TreeKey, ObjectId parent) {
        parent_ = parent;
        poseChanged();
    }
    std::vector<ObjectId>& childIds(TreeKey) { return children_; }
    void copyLocalPose(TreeKey, const Transform& from) {
        localPosition_ = from.localPosition_;
        localRotation_ = from.localRotation_;
        localScale_ = from.localScale_;
        poseChanged();
    }

private:
    // The world pose as last worked out. It holds until this transform's local pose or
    // parent changes, or one of an ancestor's does: each change marks the transform and
    // its whole subtree stale, so a pose that holds is read without looking up the chain,
    // and the numbers are the same as if it were multiplied out at every call.
    struct WorldPose {
        uint64_t stamp = 0;  // goes up with each working-out; 0 before the first
        glm::mat4 matrix{1.0f};
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    const WorldPose& worldPose() const { return worldStale_ ? workOutWorldPose() : world_; }
    const WorldPose& workOutWorldPose() const;
    // A stale transform's subtree is stale already (a pose is worked out only once its
    // parent's holds), so marking stops at the first one it finds stale.
    void poseChanged() {
        if (!worldStale_) markSubtreeStale();
    }
    void markSubtreeStale();
    void listMoved();

    ObjectId owner_;
    ObjectId parent_;
    std::vector<ObjectId> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable bool worldStale_ = true;
    bool listedMoved_ = false;  // on the tree's list of moved poses
    uint32_t poseWatchers_ = 0;
    mutable WorldPose world_;
};

glm::quat quatFromEuler(glm::vec3 degrees);  // Z, then X, then Y
glm::vec3 eulerFromQuat(glm::quat q);        // each angle in [0, 360)

class GameObject {
public:
    GameObject() = default;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    ObjectId id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);  // takes effect at once, with the notifications
    bool removalPending() const { return removalPending_; }
    bool inScene() const;  // false for templates and scenes still being built

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    size_t componentCount() const { return components_.size(); }
    Component& component(size_t i) const { return *components_[i]; }

    template <class T>
    Ref<T> getComponent() const;
    template <class T>
    Ref<T> getComponentInChildren(bool includeInactive = false) const;  // depth first, itself first
    template <class T>
    Ref<T> getComponentInParent() const;  // itself first, then each ancestor
    template <class T>
    std::vector<Ref<T>> getComponents() const;
    Component* findComponent(const TypeInfo& type) const;
    template <class T>
    T& addComponent();
    Component& addComponent(const TypeInfo& type);

    // Path of names from the root: "HUD/PopCanvas/PausePopup".
    std::string path() const;

    // ---- the scene tree's own ----
    void setIdentity(TreeKey key, ObjectId id) {
        id_ = id;
        transform_.setOwner(key, id);
    }
    void setActiveInHierarchy(TreeKey, bool active) { activeInHierarchy_ = active; }
    bool detached(TreeKey) const { return detached_; }
    void setDetached(TreeKey, bool detached) { detached_ = detached; }
    void markRemovalPending(TreeKey) { removalPending_ = true; }
    void addOwnedComponent(TreeKey, std::unique_ptr<Component> c);
    // The copy's own state: tag, layer, flag, local pose (not its links or components).
    void copyStateFrom(TreeKey key, const GameObject& original) {
        tag_ = original.tag_;
        layer_ = original.layer_;
        activeSelf_ = original.activeSelf_;
        transform_.copyLocalPose(key, original.transform_);
    }

private:
    ObjectId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool removalPending_ = false;
    bool detached_ = false;  // root of a subtree that is not part of the scene
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace truant
