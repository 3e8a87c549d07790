/*
 * The return trip of MainCamScene1: a button press asks SceneFader for the other scene.
 */
#include "frontend/MainCamScene2.h"

#include "platform/core/registration.h"
#include "platform/services/scene_fader.h"

namespace truant {

void MainCamScene2::OpenScene1Button() { SceneFader::changeScene("Scene 1"); }

REGISTER_COMPONENT(MainCamScene2) { OPS(OpenScene1Button); }

}  // namespace truant
