#pragma once
// Scene "1" holds every level, each a root with its own vehicle camera and dashboard, all
// but the chosen one switched off: a component that looks up such an object takes the one
// of its own level (its root's hierarchy, switched-off objects included) before any other.
#include "platform/core/component.h"
#include "platform/engine/engine.h"

namespace truant {

template <class T>
Ref<T> findInOwnLevel(const Component& from) {
    if (Ref<T> own = from.transform().root().gameObject().template getComponentInChildren<T>(true)) return own;
    return Engine::current().findObjectOfType<T>(true);
}

}  // namespace truant
