// Look-ups in scene order: depth first over the roots in order, children in order.
#include <functional>

#include "platform/core/component.h"
#include "platform/core/object_path.h"
#include "platform/core/scene_tree.h"

namespace truant {

void SceneTree::forEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const {
    std::function<bool(GameObject&)> visit = [&](GameObject& o) {
        if (!includeInactive && !o.activeInHierarchy()) return true;
        if (!fn(o)) return false;
        for (size_t i = 0; i < o.transform().children().size(); ++i)
            if (GameObject* c = object(o.transform().children()[i]))
                // Inactive children are passed over here rather than in a call each: a
                // checkpoint chain keeps hundreds of them under one parent.
                if ((includeInactive || c->activeInHierarchy()) && !visit(*c)) return false;
        return true;
    };
    for (size_t i = 0; i < roots_.size(); ++i)
        if (GameObject* r = object(roots_[i]))
            if (!visit(*r)) return;
}

GameObject* SceneTree::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachObject(
        [&](GameObject& o) {
            if (o.tag() == tag) found = &o;
            return found == nullptr;
        },
        false);
    return found;
}

std::vector<GameObject*> SceneTree::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachObject(
        [&](GameObject& o) {
            if (o.tag() == tag) out.push_back(&o);
            return true;
        },
        false);
    return out;
}

Component* SceneTree::findComponentOfType(const TypeInfo& type, bool includeInactive) const {
    Component* found = nullptr;
    forEachObject(
        [&](GameObject& o) {
            if (Component* c = o.findComponent(type)) {
                found = c;
                return false;
            }
            return true;
        },
        includeInactive);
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
