/*
 * Picks a camera out of the current scene, searching afresh on each call, so a change of tag,
 * depth or enabled state counts at once. main stops at the first match, while active must walk the
 * whole scene to compare depths.
 */
#include "platform/render/camera.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

Camera* Camera::main() {
    // Tag look-ups see active objects only, in scene order.
    for (GameObject* o : Engine::current().findAllWithTag("MainCamera"))
        for (auto& camera : o->getComponents<Camera>())
            if (camera->enabled()) return camera.get();
    return nullptr;
}

Camera* Camera::active() {
    Camera* best = nullptr;
    Engine::current().forEachObject(
        [&](GameObject& o) {
            // Strictly greater, so on equal depths the camera met first stays.
            for (auto& camera : o.getComponents<Camera>())
                if (camera->isActiveAndEnabled() && (!best || camera->depth > best->depth)) best = camera.get();
            return true;
        },
        false);
    return best;
}

REGISTER_COMPONENT(Camera) { FIELDS(fieldOfView, depth, nearClipPlane, farClipPlane, backgroundColor); }

}  // namespace truant
