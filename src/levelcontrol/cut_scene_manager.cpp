/*
 * Registers CutSceneManager as a component without fields or operations.
 */
#include "levelcontrol/cut_scene_manager.h"

#include "platform/core/registration.h"

namespace truant {

REGISTER_COMPONENT(CutSceneManager) {}

}  // namespace truant
