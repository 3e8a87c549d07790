#include "levelcontrol/setting_manager.h"

namespace truant {

REGISTER_COMPONENT(SettingManager) {}

}  // namespace truant
