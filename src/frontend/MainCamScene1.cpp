/*
 * Hands a button press to SceneFader, which is given the target scene by name.
 */
#include "frontend/MainCamScene1.h"

#include "platform/core/registration.h"
#include "platform/services/scene_fader.h"

namespace truant {

void MainCamScene1::OpenScene2Button() { SceneFader::changeScene("Scene 2"); }

REGISTER_COMPONENT(MainCamScene1) { OPS(OpenScene2Button); }

}  // namespace truant
