#pragma once
// The loop that runs one per-frame hook over a run of components of one exact type. A
// registered type's components are always made as that type, so the loop may call the
// type's own hook directly: the same call as through the vtable, which the compiler can
// now see into. Everything else is the frame's rule for every component: the list is
// fixed when the step begins, an entry runs only while its slot may run, and each call is
// the guarded call.
#include <cstddef>

#include "platform/core/component.h"
#include "platform/core/engine_core.h"
#include "platform/core/registry.h"

namespace truant {

enum class Hook { update, lateUpdate, fixedUpdate, gui };

template <class T, Hook H>
void runHook(EngineCore& core, const HookEntry* entries, size_t count, const char* hookName) {
    const SceneTree& tree = core.tree();
    for (size_t i = 0; i < count; ++i) {
        const HookEntry& e = entries[i];
        if (!tree.mayRun(e.slot)) continue;
        T& c = static_cast<T&>(*e.component);
        core.call(c, hookName, [&c] {
            if constexpr (H == Hook::update)
                c.T::update();
            else if constexpr (H == Hook::lateUpdate)
                c.T::lateUpdate();
            else if constexpr (H == Hook::fixedUpdate)
                c.T::fixedUpdate();
            else
                c.T::onGUI();
        });
    }
}

}  // namespace truant
