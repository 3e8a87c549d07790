#include "frontend/MainCamScene2.h"

#include "platform/services/scene_fader.h"

namespace truant {

void MainCamScene2::OpenScene1Button() { SceneFader::changeScene("Scene 1"); }

REGISTER_COMPONENT(MainCamScene2) { op("OpenScene1Button", &MainCamScene2::OpenScene1Button); }

}  // namespace truant
