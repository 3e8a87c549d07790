// Removal: at the end of the frame, object by object depth first, with the notifications.
#include "platform/core/engine.h"
#include "platform/core/scene_tree.h"

namespace truant {

void SceneTree::destroy(GameObject& o) {
    if (o.removalPending_) return;
    o.removalPending_ = true;
    pendingRemovals_.push_back(o.id());
}

void SceneTree::collectSubtree(GameObject& root, std::vector<GameObject*>& out) const {
    out.push_back(&root);
    for (ObjectId child : root.transform_.children_)
        if (GameObject* c = object(child)) collectSubtree(*c, out);
}

void SceneTree::removeSubtreeNow(GameObject& root, bool notify) {
    ObjectId rootId = root.id();
    if (notify) {
        std::vector<ObjectId> ids;
        {
            std::vector<GameObject*> subtree;
            collectSubtree(root, subtree);
            for (GameObject* o : subtree) ids.push_back(o->id());
        }
        for (ObjectId id : ids) {
            for (size_t i = 0;; ++i) {
                GameObject* o = object(id);
                if (!o || i >= o->components_.size()) break;
                Component& c = *o->components_[i];
                if (c.activeAndEnabled_) {
                    c.activeAndEnabled_ = false;
                    engine_.call(c, "disabled", [&] { c.onDisable(); });
                }
                if (c.awoken_) engine_.call(c, "removed", [&] { c.onDestroy(); });
            }
        }
    }
    GameObject* r = object(rootId);
    if (!r) return;
    std::vector<GameObject*> subtree;
    collectSubtree(*r, subtree);
    // A root's id stays in roots_ until the caller compacts it: removing many roots one
    // by one would otherwise scan the list each time. Stale ids read as no object.
    if (object(r->transform_.parent_))
        unlink(*r);
    else
        rootsStale_ = true;
    ++componentsFreed_;
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            engine_.routines().stopAll(c->id());
            engine_.timedCalls().cancel(c->id());
            components_.erase(c->id());
        }
    }
    // Free the slots last: the unique_ptrs own the objects and their components.
    std::vector<ObjectId> ids;
    for (GameObject* o : subtree) ids.push_back(o->id());
    for (ObjectId id : ids) objects_.erase(id);
    changed();
}

void SceneTree::destroyDetached(GameObject& root) {
    removeSubtreeNow(root, false);
    compactRoots();
}

void SceneTree::compactRoots() {
    if (!rootsStale_) return;
    std::erase_if(roots_, [&](ObjectId id) { return object(id) == nullptr; });
    rootsStale_ = false;
}

void SceneTree::processRemovals() {
    // Removal notifications may ask for more removals; they are handled in this pass.
    for (size_t i = 0; i < pendingRemovals_.size(); ++i) {
        GameObject* o = object(pendingRemovals_[i]);
        if (o) removeSubtreeNow(*o, true);
    }
    pendingRemovals_.clear();
    compactRoots();
}

void SceneTree::clearScene() {
    std::vector<ObjectId> roots = roots_;
    for (ObjectId id : roots)
        if (GameObject* o = object(id)) removeSubtreeNow(*o, true);
    compactRoots();  // objects made by the removal notifications stay
    pendingRemovals_.clear();
    startQueue_.clear();
}

}  // namespace truant
