// Copies of a subtree: references inside it point into the copy.
#include "platform/core/engine_core.h"
#include "platform/core/scene_tree.h"

namespace truant {

// Copies the object, then its components, then its children by recursion, noting each old id and
// its new id in `remap`. With a null parent the copy starts as a detached root. Copied fields that
// refer into the original still do so on return; copyDetached redirects them.
GameObject& SceneTree::cloneSubtree(const GameObject& original, Remap& remap, Transform* parent) {
    GameObject& copy = parent ? newObject(original.name()) : createDetached(original.name());
    if (parent) linkChild(parent->gameObject(), copy);
    copy.copyStateFrom(TreeKey{}, original);
    remap.objects[original.id()] = copy.id();
    for (size_t i = 0; i < original.componentCount(); ++i) {
        Component* c = &original.component(i);
        const TypeInfo& type = c->type();
        std::unique_ptr<Component> owned = type.create();
        Component* nc = owned.get();
        nc->bind(TreeKey{}, components_.insert(nc), copy.id(), type);
        // May-run marks are kept by slot, and a removed component may have used this one before.
        // The copy must read false until its own first run.
        clearMayRun(nc->id());
        nc->setEnabled(c->enabled());
        void* dst = type.self(*nc);
        const void* src = type.self(*c);
        for (auto& f : type.fields) {
            f.copy(dst, src);
            f.label(dst);
        }
        remap.components[c->id()] = nc->id();
        copy.addOwnedComponent(TreeKey{}, std::move(owned));
    }
    ObjectId copyId = copy.id();
    for (ObjectId child : original.transform().children())
        if (GameObject* oc = object(child)) cloneSubtree(*oc, remap, &object(copyId)->transform());
    return *object(copyId);
}

// Redirecting needs a second pass: if child A refers to its later sibling B, B has no entry in
// `remap` yet while A is being copied.
GameObject& SceneTree::copyDetached(const GameObject& original) {
    Remap remap;
    GameObject& copy = cloneSubtree(original, remap, nullptr);
    // Point references inside the copied subtree at the copy.
    std::vector<GameObject*> subtree;
    collectSubtree(copy, subtree);
    for (GameObject* o : subtree)
        for (size_t i = 0; i < o->componentCount(); ++i) {
            Component& c = o->component(i);
            void* self = c.type().self(c);
            for (auto& f : c.type().fields) f.remap(self, remap);
        }
    return copy;
}

GameObject& SceneTree::instantiate(const GameObject& original, Transform* parent) {
    // The whole copy is finished before it is linked, so an object can be instantiated under
    // itself without the child list growing while it is walked.
    GameObject& copy = copyDetached(original);
    ObjectId id = copy.id();
    if (parent) {
        copy.setDetached(TreeKey{}, false);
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
