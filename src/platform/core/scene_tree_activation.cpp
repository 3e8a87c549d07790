// Activation: objects that join the scene, become active or inactive, components that
// are added or enabled, and the first runs that fall due.
#include "platform/core/component.h"
#include "platform/core/engine_core.h"
#include "platform/core/scene_tree.h"

namespace truant {

void SceneTree::attachToScene(GameObject& root) { attachToScene(std::vector<ObjectId>{root.id()}); }

void SceneTree::attachToScene(const std::vector<ObjectId>& roots) {
    // First every object joins and reads as active, so that look-ups from any hook find
    // all of them; then each active object gets its notifications, in scene order.
    std::vector<ObjectId> marked;
    for (ObjectId id : roots) {
        GameObject* root = object(id);
        if (!root || !root->detached(TreeKey{})) continue;
        root->setDetached(TreeKey{}, false);
        roots_.push_back(id);
        markActiveInHierarchy(*root, marked);
    }
    changed();
    // A hook may deactivate, move or remove objects still waiting for theirs.
    for (ObjectId id : marked)
        if (GameObject* o = object(id); o && o->activeInHierarchy()) becameActive(*o);
}

void SceneTree::markActiveInHierarchy(GameObject& o, std::vector<ObjectId>& marked) {
    if (o.activeInHierarchy() || !o.activeSelf() || !parentActive(o)) return;
    o.setActiveInHierarchy(TreeKey{}, true);
    marked.push_back(o.id());
    for (ObjectId child : o.transform().children())
        if (GameObject* c = object(child)) markActiveInHierarchy(*c, marked);
}

Component& SceneTree::addComponent(GameObject& o, const TypeInfo& type) {
    std::unique_ptr<Component> owned = type.create();
    Component* c = owned.get();
    c->bind(TreeKey{}, components_.insert(c), o.id(), type);
    clearMayRun(c->id());
    void* self = type.self(*c);
    for (auto& f : type.fields) f.label(self);
    o.addOwnedComponent(TreeKey{}, std::move(owned));
    changed();
    // Only the new component is set up here: the others may be inside their own hooks.
    if (o.activeInHierarchy()) {
        c->lifecycle(TreeKey{}).awoken = true;
        engine_.call(*c, "when created", [&] { c->awake(); });
        refreshActiveAndEnabled(*c);
    }
    return *c;
}

void SceneTree::propagateActive(GameObject& o) {
    bool now = o.activeSelf() && parentActive(o);
    if (now == o.activeInHierarchy()) return;
    o.setActiveInHierarchy(TreeKey{}, now);
    ObjectId id = o.id();
    if (now)
        becameActive(o);
    else
        becameInactive(o);
    GameObject* self = object(id);
    if (!self) return;
    // Children may be re-parented by the hooks; read the list afresh each step.
    for (size_t i = 0; i < self->transform().children().size(); ++i) {
        if (GameObject* child = object(self->transform().children()[i])) propagateActive(*child);
        self = object(id);
        if (!self) return;
    }
}

void SceneTree::becameActive(GameObject& o) {
    ObjectId id = o.id();
    for (size_t i = 0;; ++i) {
        GameObject* obj = object(id);
        if (!obj || i >= obj->componentCount() || !obj->activeInHierarchy()) return;
        Component& c = obj->component(i);
        if (Component::Lifecycle& life = c.lifecycle(TreeKey{}); !life.awoken) {
            life.awoken = true;
            engine_.call(c, "when created", [&] { c.awake(); });
        }
        refreshActiveAndEnabled(c);
    }
}

void SceneTree::becameInactive(GameObject& o) {
    ObjectId id = o.id();
    for (size_t i = 0;; ++i) {
        GameObject* obj = object(id);
        if (!obj || i >= obj->componentCount()) return;
        Component& c = obj->component(i);
        engine_.routines().stopAll(c.id());
        refreshActiveAndEnabled(c);
    }
}

void SceneTree::refreshActiveAndEnabled(Component& c) {
    GameObject* o = object(c.objectId());
    Component::Lifecycle& life = c.lifecycle(TreeKey{});
    bool now = c.enabled() && o && o->activeInHierarchy() && life.awoken;
    if (now == life.activeAndEnabled) return;
    life.activeAndEnabled = now;
    updateMayRun(c);
    if (now) {
        engine_.call(c, "enabled", [&] { c.onEnable(); });
        queueStart(c);
    } else {
        engine_.call(c, "disabled", [&] { c.onDisable(); });
    }
}

void SceneTree::queueStart(Component& c) {
    Component::Lifecycle& life = c.lifecycle(TreeKey{});
    if (life.started || life.startQueued) return;
    life.startQueued = true;
    startQueue_.push_back(c.id());
}

void SceneTree::updateMayRun(Component& c) {
    const Component::Lifecycle& life = c.lifecycle(TreeKey{});
    mayRun_[c.id().index] = life.activeAndEnabled && life.started;
}

void SceneTree::clearMayRun(ComponentId id) {
    if (id.index >= mayRun_.size()) mayRun_.resize(id.index + 1, 0);
    mayRun_[id.index] = 0;
}

void SceneTree::runStarts() {
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = component(startQueue_[i]);
        if (!c) continue;
        Component::Lifecycle& life = c->lifecycle(TreeKey{});
        life.startQueued = false;
        if (life.started || !life.activeAndEnabled) continue;
        life.started = true;
        updateMayRun(*c);
        engine_.call(*c, "first run", [&] { c->start(); });
    }
    startQueue_.clear();
}

}  // namespace truant
