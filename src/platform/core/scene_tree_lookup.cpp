// Look-ups in scene order: depth first over the roots in order, children in order.
#include <functional>

#include "platform/core/component.h"
#include "platform/core/object_path.h"
#include "platform/core/scene_tree.h"

namespace truant {

namespace {

// Depth first in scene order until `fn` returns false. A template rather than a
// std::function each way: a look-up by tag from a per-frame call walks the whole scene.
template <class Fn>
bool visitInSceneOrder(const SceneTree& tree, GameObject& o, bool includeInactive, Fn& fn) {
    if (!includeInactive && !o.activeInHierarchy()) return true;
    if (!fn(o)) return false;
    for (size_t i = 0; i < o.transform().children().size(); ++i)
        if (GameObject* c = tree.object(o.transform().children()[i]))
            // Inactive children are passed over here rather than in a call each: a
            // checkpoint chain keeps hundreds of them under one parent.
            if ((includeInactive || c->activeInHierarchy()) && !visitInSceneOrder(tree, *c, includeInactive, fn))
                return false;
    return true;
}

template <class Fn>
void visitScene(const SceneTree& tree, const std::vector<ObjectId>& roots, bool includeInactive, Fn&& fn) {
    for (size_t i = 0; i < roots.size(); ++i)
        if (GameObject* r = tree.object(roots[i]))
            if (!visitInSceneOrder(tree, *r, includeInactive, fn)) return;
}

}  // namespace

void SceneTree::forEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const {
    visitScene(*this, roots_, includeInactive, fn);
}

GameObject* SceneTree::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    visitScene(*this, roots_, false, [&](GameObject& o) {
        if (o.tag() == tag) found = &o;
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> SceneTree::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    visitScene(*this, roots_, false, [&](GameObject& o) {
        if (o.tag() == tag) out.push_back(&o);
        return true;
    });
    return out;
}

Component* SceneTree::findComponentOfType(const TypeInfo& type, bool includeInactive) const {
    Component* found = nullptr;
    visitScene(*this, roots_, includeInactive, [&](GameObject& o) {
        if (Component* c = o.findComponent(type)) {
            found = c;
            return false;
        }
        return true;
    });
    return found;
}

GameObject* SceneTree::findByPath(std::string_view path) const {
    std::vector<std::string_view> parts = splitObjectPath(path);
    // First match in scene order: search depth first, trying every object whose name fits.
    std::function<GameObject*(GameObject&, size_t)> match = [&](GameObject& o, size_t depth) -> GameObject* {
        if (o.name() != parts[depth]) return nullptr;
        if (depth + 1 == parts.size()) return &o;
        for (ObjectId child : o.transform().children())
            if (GameObject* c = object(child))
                if (GameObject* m = match(*c, depth + 1)) return m;
        return nullptr;
    };
    for (ObjectId r : roots_)
        if (GameObject* o = object(r))
            if (GameObject* m = match(*o, 0)) return m;
    return nullptr;
}

}  // namespace truant
