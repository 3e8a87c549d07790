#include "frontend/lvl.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void lvl::awake() {
    const int count = static_cast<int>(lvls.size());
    if (count == 0) {
        Log::error("lvl on \"" + gameObject().path() + "\": no level roots are set");
        return;
    }
    int chosen = UseMyKey ? key : engine().settings().getInt("key");
    // A player must never end in an empty scene: a level with no root opens level 1.
    if (chosen < 1 || chosen > count) {
        Log::warning("lvl: there is no level " + std::to_string(chosen) + " (the scene has " + std::to_string(count) +
                     "); opening level 1");
        chosen = 1;
        // The level manager reads "key" as the level being played; keep the two agreeing.
        if (!UseMyKey) engine().settings().setInt("key", chosen);
    }
    GameObject& root = *at(lvls, chosen - 1, "lvls");
    if (!UseMyKey) Log::info(root.name());
    root.setActive(true);
}

REGISTER_COMPONENT(lvl) { FIELDS(lvls, UseMyKey, key); }

}  // namespace truant
