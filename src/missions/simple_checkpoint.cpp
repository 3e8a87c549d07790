/*
 * Moves its chain on when told to, through the shared helper that finds the next member from this
 * component.
 */
#include "missions/simple_checkpoint.h"

#include "levelcontrol/level_manager.h"
#include "missions/chain.h"
#include "platform/core/registration.h"

namespace truant {

void SimpleCheckpoint::start() { LM = levelManagerTagged("GameManager"); }

void SimpleCheckpoint::ActivateNext() { activateNextInChain(*this); }

std::vector<std::string> SimpleCheckpoint::sceneWarnings() const {
    std::vector<std::string> warnings;
    // The helper appends to the list, so an empty result means it had nothing to report.
    warnWithoutChain(*this, warnings);
    return warnings;
}

REGISTER_COMPONENT(SimpleCheckpoint) {
    FIELDS(triggerType, LM);
    OPS(ActivateNext);
    sceneCheck(&SimpleCheckpoint::sceneWarnings);
}

}  // namespace truant
