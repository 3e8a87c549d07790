#include "missions/simple_checkpoint.h"

#include "levelcontrol/level_manager.h"
#include "missions/chain.h"

namespace truant {

void SimpleCheckpoint::start() { LM = levelManagerTagged("GameManager"); }

void SimpleCheckpoint::ActivateNext() { activateNextInChain(*this); }

std::vector<std::string> SimpleCheckpoint::sceneWarnings() const {
    std::vector<std::string> warnings;
    warnWithoutChain(*this, warnings);
    return warnings;
}

REGISTER_COMPONENT(SimpleCheckpoint) {
    field("triggerType", &SimpleCheckpoint::triggerType);
    field("LM", &SimpleCheckpoint::LM);
    op("ActivateNext", &SimpleCheckpoint::ActivateNext);
    sceneCheck(&SimpleCheckpoint::sceneWarnings);
}

}  // namespace truant
