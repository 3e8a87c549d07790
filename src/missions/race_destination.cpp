/*
 * Logs the name of whatever enters the trigger, then fails the level through LM if it is a rival.
 */
#include "missions/race_destination.h"

#include "levelcontrol/level_manager.h"
#include "missions/chain.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"

namespace truant {

void RaceDestination::start() { LM = levelManagerTagged("LevelManager"); }

void RaceDestination::onTriggerEnter(Collider& other) {
    Log::info(other.gameObject().name());
    // Other tags, the player's included, leave only the log line.
    if (other.gameObject().tag() == "Rival") LM->Failed();
}

REGISTER_COMPONENT(RaceDestination) { FIELDS(LM); }

}  // namespace truant
