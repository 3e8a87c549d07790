#include "platform/render/camera.h"

#include "platform/core/engine.h"

namespace truant {

Camera* Camera::main() {
    // Tag look-ups see active objects only, in scene order.
    for (GameObject* o : Engine::current().findAllWithTag("MainCamera"))
        for (auto& camera : o->getComponents<Camera>())
            if (camera->enabled()) return camera.get();
    return nullptr;
}

REGISTER_COMPONENT(Camera) {
    field("fieldOfView", &Camera::fieldOfView);
    field("depth", &Camera::depth);
}

}  // namespace truant
