/*
 * Leaves both its jobs to the shared chain helpers: ActivateNext passes them this component, and
 * the scene check returns whatever warnWithoutChain added.
 */
#include "missions/objective_complete.h"

#include "levelcontrol/level_manager.h"
#include "missions/chain.h"
#include "platform/core/registration.h"

namespace truant {

void ObjectiveComplete::start() { LM = levelManagerTagged("GameManager"); }

void ObjectiveComplete::ActivateNext() { activateNextInChain(*this); }

std::vector<std::string> ObjectiveComplete::sceneWarnings() const {
    std::vector<std::string> warnings;
    warnWithoutChain(*this, warnings);
    return warnings;
}

REGISTER_COMPONENT(ObjectiveComplete) {
    FIELDS(LM, ObjectiveName, triggerType);
    // Events reach ActivateNext through this entry; nothing in the class calls it.
    OPS(ActivateNext);
    sceneCheck(&ObjectiveComplete::sceneWarnings);
}

}  // namespace truant
