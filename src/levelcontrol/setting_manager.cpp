/*
 * Registers a component that has no fields or operations.
 */
#include "levelcontrol/setting_manager.h"

#include "platform/core/registration.h"

namespace truant {

REGISTER_COMPONENT(SettingManager) {}

}  // namespace truant
