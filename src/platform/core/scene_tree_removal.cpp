// Removal: at the end of the frame, object by object depth first, with the notifications.
#include "platform/core/component.h"
#include "platform/core/engine_core.h"
#include "platform/core/scene_tree.h"

namespace truant {

void SceneTree::destroy(GameObject& o) {
    if (o.removalPending()) return;
    o.markRemovalPending(TreeKey{});
    pendingRemovals_.push_back(o.id());
}

void SceneTree::collectSubtree(GameObject& root, std::vector<GameObject*>& out) const {
    out.push_back(&root);
    for (ObjectId child : root.transform().children())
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
                if (!o || i >= o->componentCount()) break;
                Component& c = o->component(i);
                Component::Lifecycle& life = c.lifecycle(TreeKey{});
                if (life.activeAndEnabled) {
                    life.activeAndEnabled = false;
                    updateMayRun(c);
                    engine_.call(c, "disabled", [&] { c.onDisable(); });
                }
                if (life.awoken) engine_.call(c, "removed", [&] { c.onDestroy(); });
            }
        }
    }
    GameObject* r = object(rootId);
    if (!r) return;
    std::vector<GameObject*> subtree;
    collectSubtree(*r, subtree);
    // A root's id stays in roots_ until the caller compacts it: removing many roots one
    // by one would otherwise scan the list each time. Stale ids read as no object.
    if (object(r->transform().parentId()))
        unlink(*r);
    else
        rootsStale_ = true;
    for (GameObject* o : subtree) {
        for (size_t i = 0; i < o->componentCount(); ++i) {
            ComponentId c = o->component(i).id();
            engine_.routines().stopAll(c);
            engine_.timedCalls().cancel(c);
            components_.erase(c);
            clearMayRun(c);
        }
    }
    // Free the slots last: the unique_ptrs own the objects and their components.
    std::vector<ObjectId> ids;
    ids.reserve(subtree.size());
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
