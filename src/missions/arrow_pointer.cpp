/*
 * Looks the checkpoint up afresh each frame, because checkpoints take the tag in their start and
 * are destroyed as their chain advances.
 */
#include "missions/arrow_pointer.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void ArrowPointer::update() {
    GameObject* checkpoint = engine().findWithTag("CP");
    if (!checkpoint) return;
    target = Ref<GameObject>(checkpoint);
    transform().lookAt(checkpoint->transform().position(), {0.0f, 1.0f, 0.0f});
}

REGISTER_COMPONENT(ArrowPointer) { FIELDS(target); }

}  // namespace truant
