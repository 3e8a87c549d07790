#include "frontend/CursorLockHide.h"

#include "platform/core/engine.h"
#include "platform/core/registration.h"

namespace truant {

void CursorLockHide::start() { engine().setCursorVisible(false); }

// Set again every frame, so a lock released in between comes back on the next one.
void CursorLockHide::update() { engine().setCursorLock(CursorLockMode::Locked); }

REGISTER_COMPONENT(CursorLockHide) {}

}  // namespace truant
