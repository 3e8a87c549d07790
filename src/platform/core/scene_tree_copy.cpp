// Copies of a subtree: references inside it point into the copy.
#include "platform/core/engine.h"
#include "platform/core/scene_tree.h"

namespace truant {

GameObject& SceneTree::cloneSubtree(const GameObject& original, Remap& remap, Transform* parent) {
    GameObject& copy = parent ? newObject(original.name_) : createDetached(original.name_);
    if (parent) linkChild(parent->gameObject(), copy);
    copy.tag_ = original.tag_;
    copy.layer_ = original.layer_;
    copy.activeSelf_ = original.activeSelf_;
    copy.transform_.localPosition_ = original.transform_.localPosition_;
    copy.transform_.localRotation_ = original.transform_.localRotation_;
    copy.transform_.localScale_ = original.transform_.localScale_;
    remap.objects[original.id()] = copy.id();
    for (auto& c : original.components_) {
        const TypeInfo& type = *c->type_;
        std::unique_ptr<Component> owned = type.create();
        Component* nc = owned.get();
        nc->id_ = components_.insert(nc);
        nc->owner_ = copy.id();
        nc->type_ = &type;
        nc->enabled_ = c->enabled_;
        void* dst = type.self(*nc);
        const void* src = type.self(*c);
        for (auto& f : type.fields) {
            f.copy(dst, src);
            f.label(dst);
        }
        remap.components[c->id()] = nc->id();
        copy.components_.push_back(std::move(owned));
    }
    ObjectId copyId = copy.id();
    for (ObjectId child : original.transform_.children_)
        if (GameObject* oc = object(child)) cloneSubtree(*oc, remap, &object(copyId)->transform_);
    return *object(copyId);
}

GameObject& SceneTree::copyDetached(const GameObject& original) {
    Remap remap;
    GameObject& copy = cloneSubtree(original, remap, nullptr);
    // Point references inside the copied subtree at the copy.
    std::vector<GameObject*> subtree;
    collectSubtree(copy, subtree);
    for (GameObject* o : subtree)
        for (auto& c : o->components_) {
            void* self = c->type_->self(*c);
            for (auto& f : c->type_->fields) f.remap(self, remap);
        }
    return copy;
}

GameObject& SceneTree::instantiate(const GameObject& original, Transform* parent) {
    GameObject& copy = copyDetached(original);
    ObjectId id = copy.id();
    if (parent) {
        copy.detached_ = false;
        linkChild(parent->gameObject(), copy);
        propagateActive(copy);
    } else {
        attachToScene(copy);
    }
    changed();
    return *object(id);
}

GameObject& SceneTree::instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation) {
    GameObject& copy = copyDetached(original);
    ObjectId id = copy.id();
    // Placed before it joins the scene, so its "when created" sees where it is.
    copy.transform().setPositionAndRotation(position, rotation);
    attachToScene(copy);
    changed();
    return *object(id);
}

}  // namespace truant
