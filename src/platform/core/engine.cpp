/*
 * Keeps the tree of game objects and runs its frame. Objects and components are reached through
 * ids that read as empty once their target is gone, so loops that call hooks look things up afresh
 * at every step. A change of activity travels down the tree and calls the components' hooks on the
 * way, while first runs and removals are queued and handled at set places in frame(). Creation,
 * removal and activation mark the per-frame lists dirty, and the lists are rebuilt from the tree
 * before the next one runs.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/printable.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/url.h"
#include "platform/ui/widgets.h"

namespace truant {

namespace {
Engine* g_current = nullptr;

// Each engine tags its ids with its own number, so a handle of one reads empty in another.
uint32_t nextEngineSerial() {
    static uint32_t last = 0;
    if (++last == 0) ++last;  // 0 is the untagged table's
    return last;
}
}  // namespace

// serial_ is read by the tables initialised after it, so it has to be declared before them in the
// class.
Engine::Engine()
    : serial_(nextEngineSerial()),
      objects_(serial_),
      components_(serial_),
      routines_([this](ComponentId c, std::exception_ptr e) { reportError(c, e, "routine"); },
                [this](ComponentId c) { return routineMayStart(c); }, serial_),
      assets_(serial_),
      scenes_(std::make_unique<SceneManager>(*this)) {
    // Engines nest: the newest is the current one, and its destructor gives the place back to the
    // one before. They therefore have to be destroyed in the reverse order of their creation.
    previous_ = g_current;
    g_current = this;
}

Engine::~Engine() {
    // Whoever listened to the trace may be gone already; the teardown is not traced.
    trace_.close();
    // The scene goes first, with its notifications, while every service is still there;
    // the store is saved after it, with whatever those hooks wrote.
    clearScene();
    settings_.save();
    scenes_.reset();
    // The scene's components have left the modules' worlds; the worlds go now.
    modules_.clear();
    routines_.clear();
    timedCalls_.clear();
    // Templates and scenes still being built are detached roots: the object table
    // frees them with the engine.
    assets_.onRemove.disconnectAll();
    // The listeners were disconnected first, so clearing the assets cannot reach them.
    assets_.clear();
    // Handed back this late because the removal hooks above, and the weak references they use,
    // find their engine through current().
    g_current = previous_;
}

// Throws when no engine is alive; exists() is the question that does not throw.
Engine& Engine::current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

// ---------------------------------------------------------------- objects

GameObject& Engine::newObject(std::string name) {
    auto owned = std::make_unique<GameObject>();
    // The raw pointer is taken before the insert moves ownership into the table.
    GameObject* o = owned.get();
    ObjectId id = objects_.insert(std::move(owned));
    // The id is known only after the insert. The transform keeps it too, as its way back to the
    // object.
    o->id_ = id;
    o->name_ = std::move(name);
    o->transform_.owner_ = id;
    return *o;
}

GameObject& Engine::createObject(std::string name, Transform* parent) {
    GameObject& o = newObject(std::move(name));
    if (parent) {
        linkChild(parent->gameObject(), o);
    } else {
        roots_.push_back(o.id());
    }
    // Set directly instead of through propagateActive: a new object has no components or children
    // to notify yet.
    o.activeInHierarchy_ = o.activeSelf_ && parentActive(o);
    listsDirty_ = true;
    return o;
}

// A detached object is not in roots_, and parentActive reads false for it. It and the objects
// under it therefore stay inactive, without hooks, until it is joined to the scene.
GameObject& Engine::createDetached(std::string name) {
    GameObject& o = newObject(std::move(name));
    o.detached_ = true;
    return o;
}

GameObject* Engine::object(ObjectId id) const {
    auto* slot = objects_.get(id);
    return slot ? slot->get() : nullptr;
}

// This table holds plain pointers, while the owning unique_ptr sits in the object's components_.
// An id therefore has to be erased before its object is freed.
Component* Engine::component(ComponentId id) const {
    auto* slot = components_.get(id);
    return slot ? *slot : nullptr;
}

// A negative index, or one past the end, appends. Only the new parent's list is touched, so a
// child that had another place must be unlinked first; activity and listsDirty_ are left to the
// caller.
void Engine::linkChild(GameObject& parent, GameObject& child, int index) {
    child.transform_.parent_ = parent.id();
    auto& kids = parent.transform_.children_;
    if (index < 0 || index > static_cast<int>(kids.size()))
        kids.push_back(child.id());
    else
        kids.insert(kids.begin() + index, child.id());
}

// Without a living parent the id is looked for in roots_, which changes nothing for a detached
// root. Afterwards the object is in no list, and the caller has to place it or free it.
void Engine::unlink(GameObject& child) {
    if (GameObject* p = object(child.transform_.parent_)) {
        std::erase(p->transform_.children_, child.id());
    } else {
        std::erase(roots_, child.id());
    }
    child.transform_.parent_ = {};
}

bool Engine::parentActive(const GameObject& o) const {
    if (GameObject* p = object(o.transform_.parent_)) return p->activeInHierarchy_;
    // A parentless object that is not detached is a root of the scene.
    return !o.detached_;
}

// Climbs to the topmost ancestor and reads the flag there, so a whole tree counts as detached
// through its root alone.
bool GameObject::inScene() const {
    const GameObject* o = this;
    Engine& e = Engine::current();
    while (GameObject* p = e.object(o->transform_.parent_)) o = p;
    return !o->detached_;
}

void Engine::attachToScene(GameObject& root) { attachToScene(std::vector<ObjectId>{root.id()}); }

void Engine::attachToScene(const std::vector<ObjectId>& roots) {
    // First every object joins and reads as active, so that look-ups from any hook find
    // all of them; then each active object gets its notifications, in scene order.
    std::vector<ObjectId> marked;
    for (ObjectId id : roots) {
        GameObject* root = object(id);
        // An id that is listed twice is passed over the second time, because the first pass
        // cleared detached_.
        if (!root || !root->detached_) continue;
        // Cleared before the marking: parentActive reads false for a detached root, and nothing
        // would be marked.
        root->detached_ = false;
        roots_.push_back(id);
        markActiveInHierarchy(*root, marked);
    }
    listsDirty_ = true;
    // A hook may deactivate, move or remove objects still waiting for theirs.
    for (ObjectId id : marked)
        if (GameObject* o = object(id); o && o->activeInHierarchy_) becameActive(*o);
}

// Sets flags without calling a hook, and lists parents before their children. The descent ends at
// an object that is switched off, since nothing below it can be active.
void Engine::markActiveInHierarchy(GameObject& o, std::vector<ObjectId>& marked) {
    if (o.activeInHierarchy_ || !o.activeSelf_ || !parentActive(o)) return;
    o.activeInHierarchy_ = true;
    marked.push_back(o.id());
    for (ObjectId child : o.transform_.children_)
        if (GameObject* c = object(child)) markActiveInHierarchy(*c, marked);
}

// On an inactive object no hook is called here; becameActive runs awake() when the object first
// becomes active.
Component& Engine::addComponent(GameObject& o, const TypeInfo& type) {
    std::unique_ptr<Component> owned = type.create();
    Component* c = owned.get();
    c->id_ = components_.insert(c);
    c->owner_ = o.id();
    c->type_ = &type;
    void* self = type.self(*c);
    for (auto& f : type.fields) f.label(self);
    o.components_.push_back(std::move(owned));
    listsDirty_ = true;
    // Only the new component is set up here: the others may be inside their own hooks.
    if (o.activeInHierarchy_) {
        // Set before the call, so that a walk over the components started from inside awake() does
        // not run it a second time.
        c->awoken_ = true;
        call(*c, "when created", [&] { c->awake(); });
        refreshActiveAndEnabled(*c);
    }
    return *c;
}

Component& GameObject::addComponent(const TypeInfo& type) { return Engine::current().addComponent(*this, type); }

// The first match in the order of adding wins, whether it is enabled or not.
Component* GameObject::findComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (type.matches(*c)) return c.get();
    return nullptr;
}

// Puts each ancestor's name in front: "Gun" under "Hand" under "Player" gives "Player/Hand/Gun",
// the form that findByPath takes.
std::string GameObject::path() const {
    std::string p = name_;
    Engine& e = Engine::current();
    for (GameObject* o = e.object(transform_.parent_); o; o = e.object(o->transform_.parent_)) p = o->name_ + "/" + p;
    return p;
}

// ---------------------------------------------------------------- activation

void GameObject::setActive(bool active) {
    // activeSelf_ is the object's own switch. Whether the object is really active depends on its
    // ancestors too, which propagateActive works out.
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Engine::current().propagateActive(*this);
}

void Engine::propagateActive(GameObject& o) {
    bool now = o.activeSelf_ && parentActive(o);
    // Stops where the result stays the same: switching on a child of an inactive parent changes
    // its activeSelf_ and calls no hook.
    if (now == o.activeInHierarchy_) return;
    // Changed before the hooks run, so that they see the new state and the children's parentActive
    // is answered from it.
    o.activeInHierarchy_ = now;
    listsDirty_ = true;
    // A hook may free the object, so after the hooks it is reached by its id and not through the
    // reference.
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

// Wakes and enables the components in order. The list is read again each round, so one added by a
// hook is met too, but addComponent has already set it up and nothing is repeated.
void Engine::becameActive(GameObject& o) {
    ObjectId id = o.id();
    for (size_t i = 0;; ++i) {
        GameObject* obj = object(id);
        // A hook that switches the object off ends the walk: becameInactive has by then dealt with
        // the components.
        if (!obj || i >= obj->components_.size() || !obj->activeInHierarchy_) return;
        Component& c = *obj->components_[i];
        if (!c.awoken_) {
            c.awoken_ = true;
            call(c, "when created", [&] { c.awake(); });
        }
        refreshActiveAndEnabled(c);
    }
}

void Engine::becameInactive(GameObject& o) {
    ObjectId id = o.id();
    for (size_t i = 0;; ++i) {
        GameObject* obj = object(id);
        if (!obj || i >= obj->components_.size()) return;
        Component& c = *obj->components_[i];
        // Routines stop here for enabled and disabled components alike. Disabling a component
        // through setEnabled does not stop them.
        routines_.stopAll(c.id());
        refreshActiveAndEnabled(c);
    }
}

// Compares the wanted state with the last one notified, so repeated calls without a change do
// nothing and onEnable() and onDisable() take turns.
void Engine::refreshActiveAndEnabled(Component& c) {
    GameObject* o = object(c.owner_);
    // awoken_ is part of the condition so that onEnable() cannot come before awake() has begun.
    bool now = c.enabled_ && o && o->activeInHierarchy_ && c.awoken_;
    if (now == c.activeAndEnabled_) return;
    // Stored before the hook, so that a hook which switches its own component finds the new state
    // and is not called again for the same change.
    c.activeAndEnabled_ = now;
    if (now) {
        call(c, "enabled", [&] { c.onEnable(); });
        // onEnable() may have disabled the component again; it is queued all the same, and
        // runStarts checks the state when its turn comes.
        queueStart(c);
    } else {
        call(c, "disabled", [&] { c.onDisable(); });
    }
}

void Engine::queueStart(Component& c) {
    // startQueued_ keeps a component that is switched off and on again before its first run from
    // being queued twice.
    if (c.started_ || c.startQueued_) return;
    c.startQueued_ = true;
    startQueue_.push_back(c.id());
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Engine::current().refreshActiveAndEnabled(*this);
}

// ---------------------------------------------------------------- removal

void Engine::destroy(GameObject& o) {
    // The request is only noted: the object stays in the tree and keeps getting its calls until
    // processRemovals at the end of the frame. Asking again before then changes nothing.
    if (o.removalPending_) return;
    o.removalPending_ = true;
    pendingRemovals_.push_back(o.id());
}

// Lists the root first and parents before their children. The pointers hold only until something
// is removed, so callers that run hooks turn them into ids.
void Engine::collectSubtree(GameObject& root, std::vector<GameObject*>& out) const {
    out.push_back(&root);
    for (ObjectId child : root.transform_.children_)
        if (GameObject* c = object(child)) collectSubtree(*c, out);
}

// Works in two passes. The first calls the hooks by id, since a hook may free objects; the second
// collects the subtree anew, because hooks may have added or moved objects, and frees it without
// calling hooks in between.
void Engine::removeSubtreeNow(GameObject& root, bool notify) {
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
                    // Done by hand: the object still counts as active in the tree, so
                    // refreshActiveAndEnabled would see no change and skip the notification.
                    c.activeAndEnabled_ = false;
                    call(c, "disabled", [&] { c.onDisable(); });
                }
                // A component that was never awoken, such as one on an object that was never
                // active, goes without onDestroy().
                if (c.awoken_) call(c, "removed", [&] { c.onDestroy(); });
            }
        }
    }
    GameObject* r = object(rootId);
    // A hook may already have removed the subtree by itself.
    if (!r) return;
    std::vector<GameObject*> subtree;
    collectSubtree(*r, subtree);
    // A root's id stays in roots_ until the caller compacts it: removing many roots one
    // by one would otherwise scan the list each time. Stale ids read as no object.
    if (object(r->transform_.parent_))
        unlink(*r);
    else
        rootsStale_ = true;
    // Tells a running runList that its stored pointers may be stale. One step per subtree is
    // enough, as the count is only compared for a change.
    ++componentsFreed_;
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            // Routines and timed calls are dropped by component id, before that id leaves the
            // table, so neither keeps work for a freed component.
            routines_.stopAll(c->id());
            timedCalls_.cancel(c->id());
            components_.erase(c->id());
        }
    }
    // Free the slots last: the unique_ptrs own the objects and their components.
    std::vector<ObjectId> ids;
    for (GameObject* o : subtree) ids.push_back(o->id());
    for (ObjectId id : ids) objects_.erase(id);
    listsDirty_ = true;
}

// Frees the subtree without onDisable() or onDestroy(). A parentless root marks roots_ as stale
// even if it was never listed there, hence the compaction.
void Engine::destroyDetached(GameObject& root) {
    removeSubtreeNow(root, false);
    compactRoots();
}

void Engine::compactRoots() {
    if (!rootsStale_) return;
    // The remaining ids keep their order, which is the scene order that look-ups and the per-frame
    // lists follow.
    std::erase_if(roots_, [&](ObjectId id) { return object(id) == nullptr; });
    rootsStale_ = false;
}

void Engine::processRemovals() {
    // Removal notifications may ask for more removals; they are handled in this pass.
    for (size_t i = 0; i < pendingRemovals_.size(); ++i) {
        // Reads null when an object earlier in the queue was an ancestor and took this one with
        // it.
        GameObject* o = object(pendingRemovals_[i]);
        if (o) removeSubtreeNow(*o, true);
    }
    pendingRemovals_.clear();
    compactRoots();
}

void Engine::clearScene() {
    // Works on a copy, since removal hooks may add roots during the loop; those new roots are not
    // removed.
    std::vector<ObjectId> roots = roots_;
    for (ObjectId id : roots)
        if (GameObject* o = object(id)) removeSubtreeNow(*o, true);
    compactRoots();  // objects made by the removal notifications stay
    pendingRemovals_.clear();
    startQueue_.clear();
}

// ---------------------------------------------------------------- copies

GameObject& Engine::cloneSubtree(const GameObject& original, Remap& remap, Transform* parent) {
    // The top copy is a detached root and the rest hang below it, so parentActive is false for
    // them all and no hook runs while the copy is being built.
    GameObject& copy = parent ? newObject(original.name_) : createDetached(original.name_);
    if (parent) linkChild(parent->gameObject(), copy);
    copy.tag_ = original.tag_;
    copy.layer_ = original.layer_;
    copy.activeSelf_ = original.activeSelf_;
    copy.transform_.localPosition_ = original.transform_.localPosition_;
    copy.transform_.localRotation_ = original.transform_.localRotation_;
    copy.transform_.localScale_ = original.transform_.localScale_;
    // Notes which new id stands for which old one; copyDetached uses this once the whole subtree
    // exists.
    remap.objects[original.id()] = copy.id();
    for (auto& c : original.components_) {
        const TypeInfo& type = *c->type_;
        std::unique_ptr<Component> owned = type.create();
        Component* nc = owned.get();
        nc->id_ = components_.insert(nc);
        nc->owner_ = copy.id();
        nc->type_ = &type;
        // The switch is carried over, but awoken_ and started_ are not: the copy gets its own
        // awake() and start() after it joins the scene.
        nc->enabled_ = c->enabled_;
        void* dst = type.self(*nc);
        const void* src = type.self(*c);
        for (auto& f : type.fields) {
            // After this the field may still refer to the original's objects. That is put right by
            // the remapping in copyDetached.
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

GameObject& Engine::copyDetached(const GameObject& original) {
    // Holds ids from the original's subtree only, so it has no entry for a reference that leads
    // outside it.
    Remap remap;
    GameObject& copy = cloneSubtree(original, remap, nullptr);
    // Point references inside the copied subtree at the copy.
    std::vector<GameObject*> subtree;
    collectSubtree(copy, subtree);
    // A separate pass, because a field may refer to an object that is copied later than the one
    // holding the field.
    for (GameObject* o : subtree)
        for (auto& c : o->components_) {
            void* self = c->type_->self(*c);
            for (auto& f : c->type_->fields) f.remap(self, remap);
        }
    return copy;
}

GameObject& Engine::instantiate(const GameObject& original, Transform* parent) {
    GameObject& copy = copyDetached(original);
    ObjectId id = copy.id();
    if (parent) {
        // A flag left behind would make the copy count as detached if it later lost this parent.
        copy.detached_ = false;
        linkChild(parent->gameObject(), copy);
        // Activates the copy object by object, hooks included, so an early hook may find later
        // ones still inactive. attachToScene marks the whole copy first. Under an inactive parent
        // nothing is called.
        propagateActive(copy);
    } else {
        attachToScene(copy);
    }
    listsDirty_ = true;
    return *object(id);
}

GameObject& Engine::instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation) {
    GameObject& copy = copyDetached(original);
    ObjectId id = copy.id();
    // Placed before it joins the scene, so its "when created" sees where it is.
    copy.transform().setPositionAndRotation(position, rotation);
    attachToScene(copy);
    listsDirty_ = true;
    return *object(id);
}

// ---------------------------------------------------------------- look-ups

void Engine::forEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const {
    // Visits parents before children. When fn returns false, that false is handed up through every
    // level and ends the whole walk.
    std::function<bool(GameObject&)> visit = [&](GameObject& o) {
        // Decides for the roots, as children are tested before they are visited. Returning true
        // skips this object with everything below it and lets the walk go on.
        if (!includeInactive && !o.activeInHierarchy_) return true;
        if (!fn(o)) return false;
        for (size_t i = 0; i < o.transform_.children_.size(); ++i)
            if (GameObject* c = object(o.transform_.children_[i]))
                // Inactive children are passed over here rather than in a call each: a
                // checkpoint chain keeps hundreds of them under one parent.
                if ((includeInactive || c->activeInHierarchy_) && !visit(*c)) return false;
        return true;
    };
    for (size_t i = 0; i < roots_.size(); ++i)
        if (GameObject* r = object(roots_[i]))
            if (!visit(*r)) return;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachObject(
        [&](GameObject& o) {
            if (o.tag_ == tag) found = &o;
            // False after a hit ends the walk, so the first active object in scene order wins.
            return found == nullptr;
        },
        false);
    return found;
}

// Inactive objects are left out; the rest come in scene order, parents before their children.
std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachObject(
        [&](GameObject& o) {
            if (o.tag_ == tag) out.push_back(&o);
            return true;
        },
        false);
    return out;
}

Component* Engine::findComponentOfType(const TypeInfo& type, bool includeInactive) const {
    Component* found = nullptr;
    forEachObject(
        [&](GameObject& o) {
            for (auto& c : o.components_)
                if (type.matches(*c)) {
                    found = c.get();
                    // Ends both the loop over this object's components and the walk, which leaves
                    // the first match in scene order.
                    return false;
                }
            return true;
        },
        includeInactive);
    return found;
}

GameObject* Engine::findByPath(std::string_view path) const {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The "<=" keeps an empty last part: "a/" splits into "a" and "". An empty path gives one
    // empty part, so parts has at least one entry and match may read parts[0].
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    // First match in scene order: search depth first, trying every object whose name fits.
    std::function<GameObject*(GameObject&, size_t)> match = [&](GameObject& o, size_t depth) -> GameObject* {
        if (o.name_ != parts[depth]) return nullptr;
        // For "Door/Handle" with two roots named "Door", a first one without a "Handle" child
        // yields null and the second is tried. Activity is not asked about, so inactive objects
        // are found too.
        if (depth + 1 == parts.size()) return &o;
        for (ObjectId child : o.transform_.children_)
            if (GameObject* c = object(child))
                if (GameObject* m = match(*c, depth + 1)) return m;
        return nullptr;
    };
    for (ObjectId r : roots_)
        if (GameObject* o = object(r))
            if (GameObject* m = match(*o, 0)) return m;
    return nullptr;
}

// ---------------------------------------------------------------- calls

void Engine::reportError(ComponentId id, std::exception_ptr error, const char* hook) {
    // Stays as the name when the component is already gone, which can happen if its own hook
    // removed it.
    std::string who = "a removed component";
    if (Component* c = component(id)) {
        GameObject* o = object(c->owner_);
        who = c->typeName() + " on \"" + (o ? o->path() : std::string("?")) + "\"";
    }
    try {
        // Thrown again only so that the handlers can choose the message by type; the last one
        // takes whatever is not a std::exception.
        std::rethrow_exception(error);
    } catch (const MissingReference& e) {
        Log::error("Missing reference in " + who + " (" + hook + "): " + e.what());
    } catch (const std::exception& e) {
        Log::error("Error in " + who + " (" + hook + "): " + e.what());
    } catch (...) {
        Log::error("Error in " + who + " (" + hook + "): unknown error");
    }
}

// Asks only whether the object is active in the tree: a disabled component on an active object may
// start routines. A refusal is logged.
bool Engine::routineMayStart(ComponentId id) {
    Component* c = component(id);
    GameObject* o = c ? object(c->owner_) : nullptr;
    if (o && o->activeInHierarchy_) return true;
    Log::error("routine of " + (c ? c->typeName() : std::string("a removed component")) + " on \"" +
               (o ? o->path() : std::string("?")) + "\" not started: the object is inactive");
    return false;
}

void Engine::callOperation(Component& c, const OpInfo& op, const OpArg& arg) {
    call(c, op.name.c_str(), [&] { op.call(c, arg); });
}

// Offers the message to the components in order, disabled ones and those on inactive objects
// included. More than one may receive it, and a receiver may remove the object, which ends the
// loop.
void Engine::sendMessage(GameObject& o, std::string_view operation, const OpArg& arg) {
    ObjectId id = o.id();
    bool received = false;
    for (size_t i = 0;; ++i) {
        GameObject* obj = object(id);
        if (!obj || i >= obj->components_.size()) break;
        Component& c = *obj->components_[i];
        if (const OpInfo* op = c.type_->op(operation)) {
            received = true;
            callOperation(c, *op, arg);
        }
    }
    // o is read only when no component was called, so a receiver cannot have freed it by then.
    if (!received) Log::error("message \"" + std::string(operation) + "\" has no receiver on \"" + o.path() + "\"");
}

// ---------------------------------------------------------------- the frame

void Engine::setTimeScale(double scale) {
    // A scale the clock cannot take would poison game time for the rest of the run.
    constexpr double kMaxTimeScale = 100.0;
    // NaN and the infinities leave the old scale in force.
    if (!std::isfinite(scale)) {
        Log::error("time scale " + formatNumber(scale) + " is not a number: kept at " + formatNumber(clock_.timeScale));
        return;
    }
    if (scale > kMaxTimeScale) {
        Log::error("time scale " + formatNumber(scale) + " is too large: counted as 100");
        scale = kMaxTimeScale;
    }
    // A negative scale counts as 0, which stops game time while unscaled time runs on.
    clock_.timeScale = scale < 0.0 ? 0.0 : scale;
}

// Lists disabled and not yet started components of active objects too, since runList checks those
// flags at each call. That is why enabling a component does not mark the lists dirty.
void Engine::rebuildLists() {
    updateList_.clear();
    lateList_.clear();
    fixedList_.clear();
    guiList_.clear();
    forEachObject(
        [&](GameObject& o) {
            for (auto& c : o.components_) {
                const HookFlags& h = c->type_->hooks;
                // The pointer is for speed; the id is the way back once components have been freed
                // during a run.
                HotEntry e{c.get(), c->id_};
                if (h.update) updateList_.push_back(e);
                if (h.lateUpdate) lateList_.push_back(e);
                if (h.fixedUpdate) fixedList_.push_back(e);
                if (h.gui) guiList_.push_back(e);
            }
            return true;
        },
        false);
    listsDirty_ = false;
}

template <class Hook>
void Engine::runList(std::vector<HotEntry>& list, const char* name, Hook hook) {
    // Looked at once, before the loop: a component added by a hook of this list is not met before
    // a later list is run.
    if (listsDirty_) rebuildLists();
    // The list is not rebuilt while it runs, and the flags say whether each component
    // may run now. Removals wait for the end of the frame, so the pointers stay good
    // unless a hook frees components at once (a scene loaded from inside a frame):
    // from then on each entry is looked up by its id.
    const uint64_t freed = componentsFreed_;
    const HotEntry* entries = list.data();
    const size_t count = list.size();
    constexpr size_t kAhead = 16;  // components are scattered in memory: fetch ahead
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) __builtin_prefetch(entries[i + kAhead].component);
        Component* c = componentsFreed_ == freed ? entries[i].component : component(entries[i].id);
        // A component gets none of these calls before its start(). One made during the fixed steps
        // therefore waits for the next frame's runStarts.
        if (c && c->activeAndEnabled_ && c->started_) call(*c, name, [&] { hook(*c); });
    }
}

void Engine::runStarts() {
    // Counts by index because the queue may grow: a component enabled from a start() gets its own
    // first run in this same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = component(startQueue_[i]);
        if (!c) continue;
        // Cleared even when the component is skipped as inactive, so that enabling it later can
        // queue it again.
        c->startQueued_ = false;
        if (c->started_ || !c->activeAndEnabled_) continue;
        // Set before the call, so the first run happens once even if start() fails.
        c->started_ = true;
        call(*c, "first run", [&] { c->start(); });
    }
    startQueue_.clear();
}

void Engine::runFixedSteps() {
    // Rounding can leave the accumulator a hair short of a whole step; without this margin the
    // step would slip into the next frame.
    constexpr double kEpsilon = 1e-9;
    // Saves up game time and spends it in whole steps: with a step of 0.02 and a frame of 0.05,
    // two steps run and 0.01 is left for the next frame.
    clock_.fixedAccumulator += clock_.deltaTime;
    for (int i = 0; clock_.fixedAccumulator + kEpsilon >= clock_.fixedDeltaTime; ++i) {
        // Whole steps beyond the limit are dropped: with 0.13 still saved and a step of 0.02, six
        // are given up and 0.01 stays. fixedTime then falls behind game time.
        if (i == kMaxFixedStepsPerFrame) {
            // A frame this long cannot be caught up with: what is left of a step stays.
            clock_.fixedAccumulator = std::fmod(clock_.fixedAccumulator, clock_.fixedDeltaTime);
            break;
        }
        clock_.fixedAccumulator -= clock_.fixedDeltaTime;
        clock_.fixedTime += clock_.fixedDeltaTime;
        // Components run before the modules, so what they change in fixedUpdate() is in place when
        // the modules take the same step.
        runList(fixedList_, "fixed step", [](Component& c) { c.fixedUpdate(); });
        // A module made during this step is stepped from the next one on.
        for (EngineModule* m : modulesNow()) {
            // Caught per module, so that a std::exception from one does not keep the others from
            // their step.
            try {
                m->fixedStep(clock_.fixedDeltaTime);
            } catch (const std::exception& e) {
                Log::error(std::string("Error in a fixed step of the engine: ") + e.what());
            }
        }
    }
}

// A copy of the pointers, because a step may add a module and shift the slots. The modules
// themselves do not move, as the slots own them through pointers.
std::vector<EngineModule*> Engine::modulesNow() const {
    std::vector<EngineModule*> out;
    out.reserve(modules_.size());
    for (auto& slot : modules_) out.push_back(slot.module.get());
    return out;
}

void Engine::runModuleFrameSteps() {
    for (EngineModule* m : modulesNow()) {
        try {
            m->frameStep(clock_.deltaTime);
        } catch (const std::exception& e) {
            Log::error(std::string("Error in a frame step of the engine: ") + e.what());
        }
    }
}

void Engine::sceneLoaded() {
    for (EngineModule* m : modulesNow()) {
        try {
            m->sceneLoaded();
        } catch (const std::exception& e) {
            Log::error(std::string("Error in the engine after a scene loaded: ") + e.what());
        }
    }
}

void Engine::addModule(std::type_index type, int order, std::unique_ptr<EngineModule> m) {
    // The new slot goes before the first one of a higher order, so equal orders keep the order of
    // adding: a second 10 joining 10 and 20 lands between them.
    auto at = std::find_if(modules_.begin(), modules_.end(), [&](const ModuleSlot& s) { return s.order > order; });
    modules_.insert(at, ModuleSlot{type, order, std::move(m)});
}

EngineModule* Engine::findModule(std::type_index type) const {
    for (auto& slot : modules_)
        if (slot.type == type) return slot.module.get();
    return nullptr;
}

// Keeps a bad measurement out of the clock, whose running times would carry it on: NaN and
// infinity become 0, and overlong times are cut to the limit, both with a log entry. Times below
// the shortest become 0 silently.
double Engine::boundedFrameTime(double seconds) {
    if (!std::isfinite(seconds)) {
        Log::error("frame time " + formatNumber(seconds) + " is not a number of seconds: counted as 0");
        return 0.0;
    }
    if (seconds > kLongestFrameSeconds) {
        Log::error("frame time " + formatNumber(seconds) + " s is longer than an hour: counted as " +
                   formatNumber(kLongestFrameSeconds) + " s");
        return kLongestFrameSeconds;
    }
    return seconds < kShortestFrameSeconds ? 0.0 : seconds;
}

// The order of the steps is what hooks rely on: first runs come before per-frame calls, late calls
// see the result of timed calls and routines, and removals wait until the hooks of the frame are
// done.
void Engine::frame(double realDeltaSeconds) {
    realDeltaSeconds = boundedFrameTime(realDeltaSeconds);
    inFrame_ = true;
    clock_.frameCount += 1;
    clock_.unscaledDeltaTime = realDeltaSeconds;
    // With a scale of 0.5, a real 0.02 s counts as 0.01. With 0 the per-frame hooks still run, but
    // see no time pass.
    clock_.deltaTime = realDeltaSeconds * clock_.timeScale;
    clock_.unscaledTime += realDeltaSeconds;
    clock_.time += clock_.deltaTime;

    // 1. input
    input_.beginFrame();
    // 2. first runs
    runStarts();
    // 3. fixed steps and physics
    runFixedSteps();
    // 4. per-frame calls
    runList(updateList_, "per frame", [](Component& c) { c.update(); });
    // 5. timed calls, then routines
    timedCalls_.runDue(clock_.time, [this](ComponentId id, const OpInfo& op) {
        // The component may be gone by the time its call is due; the call is then dropped.
        if (Component* c = component(id)) callOperation(*c, op);
    });
    routines_.resumeDue(clock_.time, clock_.frameCount);
    // 5b. the modules' frame steps: navigation
    runModuleFrameSteps();
    // 6. late per-frame calls
    runList(lateList_, "late per frame", [](Component& c) { c.lateUpdate(); });
    // 7. GUI drawing: labels are drawn afresh every frame
    gui::beginFrame();
    runList(guiList_, "GUI", [](Component& c) { c.onGUI(); });
    // 8. end of frame
    routines_.resumeEndOfFrame(clock_.time, clock_.frameCount);
    // Placed after the end-of-frame routines, so that a removal they ask for is still handled in
    // this frame.
    processRemovals();
    scenes_->endOfFrame();
    settings_.saveIfDue();
    inFrame_ = false;
}

// ---------------------------------------------------------------- device

void Engine::setOrientation(ScreenOrientation o) {
    app_->setOrientation(o);
    trace(std::string("orientation ") + orientationName(o));
}

void Engine::setCursorVisible(bool visible) {
    app_->setCursorVisible(visible);
    trace(visible ? "cursor visible" : "cursor hidden");
}

void Engine::setCursorLock(CursorLockMode mode) {
    app_->setCursorLock(mode);
    trace(mode == CursorLockMode::Locked     ? "cursor locked"
          : mode == CursorLockMode::Confined ? "cursor confined"
                                             : "cursor none");
}

bool Engine::openUrl(const std::string& address) {
    // A refused address goes through printable() before it is logged, and reaches neither the
    // trace nor the device.
    if (!isOpenableAddress(address)) {
        Log::error("refused to open \"" + printable(address) +
                   "\": only well-formed http and https addresses with a host are opened");
        return false;
    }
    trace("url " + address);
    app_->openUrl(address);
    return true;
}

void Engine::quit() {
    quitRequested_ = true;
    trace("quit");
    // The device may end the game without another frame: the store goes to disk first.
    settings_.save();
    app_->quit();
}

// ---------------------------------------------------------------- weak-reference glue

namespace detail {
// Weak references may outlive the engine, so its existence is checked first; without that,
// current() would throw instead of the reference reading as empty.
GameObject* resolveObject(ObjectId id) { return Engine::exists() ? Engine::current().object(id) : nullptr; }
Component* resolveComponent(ComponentId id) { return Engine::exists() ? Engine::current().component(id) : nullptr; }
AssetBase* resolveAsset(AssetId id) { return Engine::exists() ? Engine::current().assets().get(id) : nullptr; }
ObjectId idOf(const GameObject& o) { return o.id(); }
ObjectId idOf(const Transform& t) { return t.objectId(); }
ComponentId idOf(const Component& c) { return c.id(); }
AssetId idOf(const AssetBase& a) { return a.id(); }
Transform& transformOf(GameObject& o) { return o.transform(); }
// The label "target" with the type "Transform" gives "field target (Transform) is empty"; without
// a label it is "a Transform reference is empty".
std::string describeEmpty(const char* typeName, const char* label) {
    if (label) return std::string("field ") + label + " (" + typeName + ") is empty";
    return std::string("a ") + typeName + " reference is empty";
}
// An object that is gone and an object without such a component both give the empty id, so callers
// cannot tell them apart by the result.
ComponentId findComponentOn(ObjectId object, const TypeInfo& type) {
    GameObject* o = resolveObject(object);
    Component* c = o ? o->findComponent(type) : nullptr;
    return c ? c->id() : ComponentId{};
}
ObjectId objectOfComponent(ComponentId id) {
    Component* c = resolveComponent(id);
    return c ? c->gameObject().id() : ObjectId{};
}
std::string assetName(AssetId id) {
    AssetBase* a = resolveAsset(id);
    return a ? a->name() : "none";
}
const char* assetKind(AssetId id) {
    AssetBase* a = resolveAsset(id);
    return a ? a->kind() : "none";
}
const TypeInfo* componentTypeByName(std::string_view name) { return Registry::instance().find(name); }
bool isRegisteredComponentType(std::string_view name) { return componentTypeByName(name) != nullptr; }
}  // namespace detail

// Gives "none" for an object that is gone or when no engine is running, so it can be used where
// GameObject::path() has no object to work on.
std::string objectPath(ObjectId id) {
    GameObject* o = detail::resolveObject(id);
    return o ? o->path() : "none";
}

}  // namespace truant
