/*
 * Registers DialogueManager as a component without fields or operations.
 */
#include "levelcontrol/dialogue_manager.h"

#include "platform/core/registration.h"

namespace truant {

REGISTER_COMPONENT(DialogueManager) {}

}  // namespace truant
