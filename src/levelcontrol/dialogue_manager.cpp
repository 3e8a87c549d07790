#include "levelcontrol/dialogue_manager.h"

namespace truant {

REGISTER_COMPONENT(DialogueManager) {}

}  // namespace truant
