#pragma once
#include "platform/core/component.h"

namespace truant {

// Kept on the level's manager objects for the scene's references; it does nothing.
class SettingManager : public Component {};

}  // namespace truant
