#include "frontend/CursorLockHide.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void CursorLockHide::start() { engine().device().setCursorVisible(false); }

// Set again every frame, so a lock released in between comes back on the next one.
void CursorLockHide::update() { engine().device().setCursorLock(CursorLockMode::Locked); }

REGISTER_COMPONENT(CursorLockHide) {}

}  // namespace truant
