#include "levelscripts/count.h"

#include "missions/check_point_system.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"

namespace truant {

// The chain's current checkpoint is the one that last ran (CheckPointSystem::instance).
// Without one this stops with the error line, once.
void count::update() {
    if (advanced_ || points != 12) return;
    advanced_ = true;
    CheckPointSystem* current = CheckPointSystem::instance.get();
    if (!current) throwMissing("CheckPointSystem.instance (no checkpoint of a chain has run)");
    current->ActivateNextCheckPoint();
}

void count::onGUI() { gui::label({{10.0f, 10.0f}, {100.0f, 20.0f}}, "Score : " + std::to_string(points)); }

REGISTER_COMPONENT(count) { FIELDS(points); }

}  // namespace truant
