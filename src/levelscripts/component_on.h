#pragma once
// The level scripts name their collaborators by object ("the object that holds the
// GameManager") and look the component up at the moment of use.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/engine/engine.h"

namespace truant {

// The T on the object that `holder` names. An empty holder, or an object without a T, is a
// missing reference: the handler stops there with the engine's error line.
template <class T>
T& componentOn(const Ref<GameObject>& holder) {
    GameObject& o = *holder;
    Ref<T> found = o.getComponent<T>();
    if (!found)
        throwMissing(Registry::of<T>().name + " on \"" + o.path() + "\" (the object of " +
                     (holder.label() ? holder.label() : "a reference") + ")");
    return *found;
}

// The T on the component's own object, or a missing reference naming what it is for.
template <class T>
T& ownComponent(const Component& self, const char* what) {
    Ref<T> found = self.getComponent<T>();
    if (!found) throwMissing(Registry::of<T>().name + " on \"" + self.gameObject().path() + "\" (" + what + ")");
    return *found;
}

// Element `index` of an array of references: past the end or empty, a missing reference.
template <class T>
T& element(const std::vector<Ref<T>>& array, size_t index, const char* name) {
    T* target = at(array, static_cast<long long>(index), name).get();
    if (!target) throwMissing("element " + std::to_string(index) + " of " + name + " is empty");
    return *target;
}

}  // namespace truant
