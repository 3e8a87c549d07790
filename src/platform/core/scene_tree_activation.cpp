// Activation: objects that join the scene, become active or inactive, components that
// are added or enabled, and the first runs that fall due.
#include "platform/core/engine.h"
#include "platform/core/scene_tree.h"

namespace truant {

void SceneTree::attachToScene(GameObject& root) { attachToScene(std::vector<ObjectId>{root.id()}); }

void SceneTree::attachToScene(const std::vector<ObjectId>& roots) {
    // First every object joins and reads as active, so that look-ups from any hook find
    // all of them; then each active object gets its notifications, in scene order.
    std::vector<ObjectId> marked;
    for (ObjectId id : roots) {
        GameObject* root = object(id);
        if (!root || !root->detached_) continue;
        root->detached_ = false;
        roots_.push_back(id);
        markActiveInHierarchy(*root, marked);
    }
    changed();
    // A hook may deactivate, move or remove objects still waiting for theirs.
    for (ObjectId id : marked)
        if (GameObject* o = object(id); o && o->activeInHierarchy_) becameActive(*o);
}

void SceneTree::markActiveInHierarchy(GameObject& o, std::vector<ObjectId>& marked) {
    if (o.activeInHierarchy_ || !o.activeSelf_ || !parentActive(o)) return;
    o.activeInHierarchy_ = true;
    marked.push_back(o.id());
    for (ObjectId child : o.transform_.children_)
        if (GameObject* c = object(child)) markActiveInHierarchy(*c, marked);
}

Component& SceneTree::addComponent(GameObject& o, const TypeInfo& type) {
    std::unique_ptr<Component> owned = type.create();
    Component* c = owned.get();
    c->id_ = components_.insert(c);
    c->owner_ = o.id();
    c->type_ = &type;
    void* self = type.self(*c);
    for (auto& f : type.fields) f.label(self);
    o.components_.push_back(std::move(owned));
    changed();
    // Only the new component is set up here: the others may be inside their own hooks.
    if (o.activeInHierarchy_) {
        c->awoken_ = true;
        engine_.call(*c, "when created", [&] { c->awake(); });
        refreshActiveAndEnabled(*c);
    }
    return *c;
}

void SceneTree::propagateActive(GameObject& o) {
    bool now = o.activeSelf_ && parentActive(o);
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    changed();
    ObjectId id = o.id();
    if (now)
        becameActive(o);
    else
        becameInactive(o);
    GameObject* self = object(id);
    if (!self) return;
    // Children may be re-parented by the hooks; read the list afresh each step.
    for (size_t i = 0; i < self->transform_.children_.size(); ++i) {
        if (GameObject* child = object(self->transform_.children_[i])) propagateActive(*child);
        self = object(id);
        if (!self) return;
    }
}

void SceneTree::becameActive(GameObject& o) {
    ObjectId id = o.id();
    for (size_t i = 0;; ++i) {
        GameObject* obj = object(id);
        if (!obj || i >= obj->components_.size() || !obj->activeInHierarchy_) return;
        Component& c = *obj->components_[i];
        if (!c.awoken_) {
            c.awoken_ = true;
            engine_.call(c, "when created", [&] { c.awake(); });
        }
        refreshActiveAndEnabled(c);
    }
}

void SceneTree::becameInactive(GameObject& o) {
    ObjectId id = o.id();
    for (size_t i = 0;; ++i) {
        GameObject* obj = object(id);
        if (!obj || i >= obj->components_.size()) return;
        Component& c = *obj->components_[i];
        engine_.routines().stopAll(c.id());
        refreshActiveAndEnabled(c);
    }
}

void SceneTree::refreshActiveAndEnabled(Component& c) {
    GameObject* o = object(c.owner_);
    bool now = c.enabled_ && o && o->activeInHierarchy_ && c.awoken_;
    if (now == c.activeAndEnabled_) return;
    c.activeAndEnabled_ = now;
    if (now) {
        engine_.call(c, "enabled", [&] { c.onEnable(); });
        queueStart(c);
    } else {
        engine_.call(c, "disabled", [&] { c.onDisable(); });
    }
}

void SceneTree::queueStart(Component& c) {
    if (c.started_ || c.startQueued_) return;
    c.startQueued_ = true;
    startQueue_.push_back(c.id());
}

void SceneTree::runStarts() {
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = component(startQueue_[i]);
        if (!c) continue;
        c->startQueued_ = false;
        if (c->started_ || !c->activeAndEnabled_) continue;
        c->started_ = true;
        engine_.call(*c, "first run", [&] { c->start(); });
    }
    startQueue_.clear();
}

}  // namespace truant
