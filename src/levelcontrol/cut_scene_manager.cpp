#include "levelcontrol/cut_scene_manager.h"

namespace truant {

REGISTER_COMPONENT(CutSceneManager) {}

}  // namespace truant
