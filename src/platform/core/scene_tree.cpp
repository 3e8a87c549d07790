#include "platform/core/scene_tree.h"

#include <algorithm>

#include "platform/core/component.h"

namespace truant {

GameObject& SceneTree::newObject(std::string name) {
    auto owned = std::make_unique<GameObject>();
    GameObject* o = owned.get();
    ObjectId id = objects_.insert(std::move(owned));
    o->id_ = id;
    o->name_ = std::move(name);
    o->transform_.owner_ = id;
    return *o;
}

GameObject& SceneTree::createObject(std::string name, Transform* parent) {
    GameObject& o = newObject(std::move(name));
    if (parent) {
        linkChild(parent->gameObject(), o);
    } else {
        roots_.push_back(o.id());
    }
    o.activeInHierarchy_ = o.activeSelf_ && parentActive(o);
    changed();
    return o;
}

GameObject& SceneTree::createDetached(std::string name) {
    GameObject& o = newObject(std::move(name));
    o.detached_ = true;
    return o;
}

void SceneTree::linkChild(GameObject& parent, GameObject& child, int index) {
    child.transform_.parent_ = parent.id();
    auto& kids = parent.transform_.children_;
    if (index < 0 || index > static_cast<int>(kids.size()))
        kids.push_back(child.id());
    else
        kids.insert(kids.begin() + index, child.id());
}

void SceneTree::unlink(GameObject& child) {
    if (GameObject* p = object(child.transform_.parent_)) {
        std::erase(p->transform_.children_, child.id());
    } else {
        std::erase(roots_, child.id());
    }
    child.transform_.parent_ = {};
}

bool SceneTree::parentActive(const GameObject& o) const {
    if (GameObject* p = object(o.transform_.parent_)) return p->activeInHierarchy_;
    // A parentless object that is not detached is a root of the scene.
    return !o.detached_;
}

bool SceneTree::inScene(const GameObject& object) const {
    const GameObject* o = &object;
    while (GameObject* p = this->object(o->transform_.parent_)) o = p;
    return !o->detached_;
}

}  // namespace truant
