/*
 * Works out where scene objects stand and how they hang together in a hierarchy. A transform keeps
 * a local pose plus the ids of its parent and children; its world pose is cached and worked out on
 * demand. World setters turn their argument into a local value through the parent's world pose,
 * then call poseChanged(), which marks the subtree stale for the next read. Changes of parent,
 * sibling order and active state go through the engine's scene tree.
 */
#include "platform/core/object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/core/engine_core.h"

namespace truant {

// The rightmost factor turns a vector first, hence Z, X, Y. eulerFromQuat() takes the matrix apart
// in the same order, so the two must change together.
glm::quat quatFromEuler(glm::vec3 d) {
    glm::vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 eulerFromQuat(glm::quat q) {
    glm::mat4 m = glm::mat4_cast(glm::normalize(q));
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(m, y, x, z);
    // Pitched straight up or down, yaw and roll turn about the same axis: put it all in
    // the yaw, so that (90, 0, 0) reads back as itself rather than (90, 180, 180).
    if (std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]) < 1e-5f) {
        // At pitch 90 the matrix holds only yaw minus roll, so yaw 30 with roll 10 reads back as
        // yaw 20, roll 0.
        z = 0.0f;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        // Brings each angle into [0, 360): -30 becomes 330. A tiny negative such as -1e-9 would
        // round to exactly 360 after the addition, so values within about 1e-4 of a full turn
        // become 0.
        d[i] = std::fmod(d[i], 360.0f);
        if (d[i] < 0) d[i] += 360.0f;
        if (d[i] >= 360.0f - 1e-4f) d[i] = 0.0f;
    }
    return d;
}

bool GameObject::inScene() const { return EngineCore::current().tree().inScene(*this); }

GameObject& Transform::gameObject() const {
    GameObject* o = EngineCore::current().object(owner_);
    if (!o) throwMissing("the transform's object was removed");
    return *o;
}

// Null both for a root and when the parent's id no longer finds an object; callers here treat the
// two alike.
Transform* Transform::parent() const {
    GameObject* p = EngineCore::current().object(parent_);
    return p ? &p->transform() : nullptr;
}

glm::vec3 Transform::localEulerAngles() const { return eulerFromQuat(localRotation_); }
void Transform::setLocalEulerAngles(glm::vec3 degrees) {
    localRotation_ = quatFromEuler(degrees);
    poseChanged();
}

void Transform::listMoved() {
    if (listedMoved_) return;
    listedMoved_ = true;
    EngineCore::current().tree().noteMovedPose(owner_);
}

void Transform::markSubtreeStale() {
    worldStale_ = true;
    if (poseWatchers_ > 0) listMoved();
    if (children_.empty()) return;
    EngineCore& e = EngineCore::current();
    for (ObjectId id : children_)
        if (GameObject* c = e.object(id)) c->transform().poseChanged();
}

// Asking the parent for its world pose recurses upward until it meets one that still holds, so the
// whole chain above is fresh before this one is marked so.
const Transform::WorldPose& Transform::workOutWorldPose() const {
    WorldPose& w = world_;
    const Transform* p = parent();
    const WorldPose* above = p ? &p->worldPose() : nullptr;
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    if (above) {
        w.matrix = above->matrix * local;
        w.position = glm::vec3(above->matrix * glm::vec4(localPosition_, 1.0f));
        w.rotation = glm::normalize(above->rotation * localRotation_);
        // Multiplied axis by axis without regard to rotation, so under a turned, unevenly scaled
        // parent it only approximates what the matrix does.
        w.scale = above->scale * localScale_;
    } else {
        w.matrix = local;
        w.position = localPosition_;
        w.rotation = localRotation_;
        w.scale = localScale_;
    }
    ++w.stamp;
    worldStale_ = false;
    return w;
}

glm::vec3 Transform::eulerAngles() const { return eulerFromQuat(rotation()); }

// With a parent at (10, 0, 0), unrotated and scaled by 2, world (14, 0, 0) is stored as local (2,
// 0, 0).
void Transform::setPosition(glm::vec3 p) {
    if (Transform* par = parent())
        localPosition_ = par->inverseTransformPoint(p);
    else
        localPosition_ = p;
    poseChanged();
}

void Transform::setRotation(glm::quat q) {
    q = glm::normalize(q);
    if (Transform* par = parent())
        localRotation_ = glm::normalize(glm::inverse(par->rotation()) * q);
    else
        localRotation_ = q;
    poseChanged();
}

void Transform::setEulerAngles(glm::vec3 degrees) { setRotation(quatFromEuler(degrees)); }

void Transform::setPositionAndRotation(glm::vec3 p, glm::quat q) {
    setPosition(p);
    setRotation(q);
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }

glm::vec3 Transform::transformPoint(glm::vec3 local) const {
    return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(glm::inverse(localToWorld()) * glm::vec4(world, 1.0f));
}

void Transform::rotate(glm::vec3 eulerDegrees, Space space) {
    glm::quat r = quatFromEuler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * r);
    else
        setRotation(r * rotation());
}

void Transform::rotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    if (glm::length(axis) < 1e-12f) return;
    glm::quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    glm::vec3 p = position();
    setPosition(point + r * (p - point));
    setRotation(r * rotation());
}

void Transform::lookAt(glm::vec3 target, glm::vec3 upHint) {
    glm::vec3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    glm::vec3 upv = glm::length(upHint) < 1e-6f ? glm::vec3(0, 1, 0) : glm::normalize(upHint);
    // Looking straight along the up hint leaves no way to tell up: pick another axis.
    if (std::abs(glm::dot(dir, upv)) > 0.9999f) upv = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    // With up along Y and dir along Z this gives X, the right-handed basis quat_cast needs. The
    // second cross product makes up perpendicular to dir even when the hint is not.
    glm::vec3 right = glm::normalize(glm::cross(upv, dir));
    glm::vec3 up = glm::cross(dir, right);
    glm::mat3 basis(right, up, dir);  // columns: X, Y, Z of the object
    setRotation(glm::quat_cast(basis));
}

void Transform::setParent(Transform* newParent, bool keepWorldPose) {
    SceneTree& tree = EngineCore::current().tree();
    GameObject& self = gameObject();
    // Read before the tree changes the link: afterwards they would be worked out from the new
    // parent.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    tree.setParent(self, newParent ? &newParent->gameObject() : nullptr);
    if (keepWorldPose) {
        setPosition(wp);
        setRotation(wr);
        glm::vec3 ps = newParent ? newParent->lossyScale() : glm::vec3(1.0f);
        // Divides by the size and puts the sign back: world scale 4 under a parent scale of -2
        // gives -2. A zero parent scale gives 0 rather than a division by zero. The field is
        // written directly, so poseChanged() must follow.
        localScale_ = ws / glm::max(glm::abs(ps), glm::vec3(1e-12f)) * glm::sign(ps);
        poseChanged();
    }
    tree.propagateActive(self);
}

Transform& Transform::child(int index) const {
    if (index < 0 || index >= childCount())
        throwMissing("child " + std::to_string(index) + " of \"" + gameObject().path() + "\" (it has " +
                     std::to_string(childCount()) + ")");
    GameObject* c = EngineCore::current().object(children_[static_cast<size_t>(index)]);
    if (!c) throwMissing("a removed child of \"" + gameObject().path() + "\"");
    return c->transform();
}

Transform& Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform&>(*t);
}

Transform* Transform::find(std::string_view childName) const {
    for (ObjectId id : children_)
        if (GameObject* c = EngineCore::current().object(id); c && c->name() == childName) return &c->transform();
    return nullptr;
}

// Looks in the parent's child list, or in the engine's root list when there is no parent. 0 also
// comes back when the list does not hold this object.
int Transform::siblingIndex() const {
    EngineCore& e = EngineCore::current();
    const Transform* p = parent();
    const std::vector<ObjectId>& list = p ? p->children_ : e.roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == owner_) return static_cast<int>(i);
    return 0;
}

void Transform::setSiblingIndex(int index) { EngineCore::current().tree().setSiblingIndex(gameObject(), index); }

// Any depth counts, but a transform is not a child of itself.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (Transform* p = parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

Component& GameObject::addComponent(const TypeInfo& type) {
    return EngineCore::current().tree().addComponent(*this, type);
}

void GameObject::addOwnedComponent(TreeKey, std::unique_ptr<Component> c) { components_.push_back(std::move(c)); }

// The first match in the order the components were added; the object keeps ownership of what the
// pointer names.
Component* GameObject::findComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (type.matches(*c)) return c.get();
    return nullptr;
}

std::string GameObject::path() const {
    std::string p = name_;
    EngineCore& e = EngineCore::current();
    for (GameObject* o = e.object(transform_.parentId()); o; o = e.object(o->transform_.parentId()))
        p = o->name_ + "/" + p;
    return p;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    EngineCore::current().tree().propagateActive(*this);
}

}  // namespace truant
