/*
 * Creates objects and keeps the links between them. A link is stored on both sides, as the child's
 * parent id and in the parent's child list, while parentless objects of the scene stand in roots_.
 * Only a root carries the detached flag, so it speaks for its whole subtree. Relinking calls no
 * hooks and leaves the active flags alone; propagateActive brings those up to date.
 */
#include "platform/core/scene_tree.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/component.h"

namespace truant {

GameObject& SceneTree::newObject(std::string name) {
    auto owned = std::make_unique<GameObject>();
    GameObject* o = owned.get();
    o->setIdentity(TreeKey{}, objects_.insert(std::move(owned)));
    o->setName(std::move(name));
    return *o;
}

GameObject& SceneTree::createObject(std::string name, Transform* parent) {
    GameObject& o = newObject(std::move(name));
    if (parent) {
        linkChild(parent->gameObject(), o);
    } else {
        roots_.push_back(o.id());
    }
    // Comes after the linking, since parentActive reads the parent id.
    o.setActiveInHierarchy(TreeKey{}, o.activeSelf() && parentActive(o));
    changed();
    return o;
}

GameObject& SceneTree::createDetached(std::string name) {
    GameObject& o = newObject(std::move(name));
    o.setDetached(TreeKey{}, true);
    return o;
}

void SceneTree::noteMovedPose(ObjectId id) {
    // With no reader for a while (a paused game), removed objects' ids are dropped here:
    // the list stays about as long as the live ones, at a cost spread over the additions.
    if (movedPoses_.size() >= 2 * objectCount() + 64)
        std::erase_if(movedPoses_, [&](ObjectId listed) { return object(listed) == nullptr; });
    movedPoses_.push_back(id);
}

// `child` must be unlinked already: an older entry in another list is not removed here.
void SceneTree::linkChild(GameObject& parent, GameObject& child, int index) {
    child.transform().setParentId(TreeKey{}, parent.id());
    auto& kids = parent.transform().childIds(TreeKey{});
    if (index < 0 || index > static_cast<int>(kids.size()))
        kids.push_back(child.id());
    else
        kids.insert(kids.begin() + index, child.id());
}

void SceneTree::unlink(GameObject& child) {
    if (GameObject* p = object(child.transform().parentId())) {
        std::erase(p->transform().childIds(TreeKey{}), child.id());
    } else {
        std::erase(roots_, child.id());
    }
    child.transform().setParentId(TreeKey{}, {});
}

void SceneTree::setParent(GameObject& child, GameObject* parent) {
    // Checked before anything changes. A cycle would also keep inScene climbing for ever.
    if (parent && (parent == &child || parent->transform().isChildOf(child.transform())))
        throw std::invalid_argument("cannot make \"" + child.name() + "\" a child of its own subtree");
    // Read before unlink clears the parent id. A detached root given no parent stays detached,
    // while a child taken out of a detached subtree becomes a root of the scene.
    bool wasDetachedRoot = !object(child.transform().parentId()) && child.detached(TreeKey{});
    unlink(child);
    if (parent) {
        child.setDetached(TreeKey{}, false);
        linkChild(*parent, child);
    } else if (!wasDetachedRoot) {
        roots_.push_back(child.id());
    }
    changed();
}

void SceneTree::setSiblingIndex(GameObject& o, int index) {
    GameObject* parent = object(o.transform().parentId());
    std::vector<ObjectId>& list = parent ? parent->transform().childIds(TreeKey{}) : roots_;
    auto it = std::find(list.begin(), list.end(), o.id());
    if (it == list.end()) return;
    list.erase(it);
    // Clamped after the erase, so `index` is the final position: moving A to 2 in A B C leaves B
    // C, then gives B C A.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, o.id());
    changed();
}

bool SceneTree::parentActive(const GameObject& o) const {
    // Trusts the parent's stored flag, so activation has to work from the top down.
    if (GameObject* p = object(o.transform().parentId())) return p->activeInHierarchy();
    // A parentless object that is not detached is a root of the scene.
    return !o.detached(TreeKey{});
}

bool SceneTree::inScene(const GameObject& object) const {
    const GameObject* o = &object;
    while (GameObject* p = this->object(o->transform().parentId())) o = p;
    return !o->detached(TreeKey{});
}

}  // namespace truant
