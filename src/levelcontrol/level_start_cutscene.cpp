#include "levelcontrol/level_start_cutscene.h"

namespace truant {

REGISTER_COMPONENT(LevelStartCutscene) {
    field("cutSceneType", &LevelStartCutscene::cutSceneType);
    field("Target", &LevelStartCutscene::Target);
    field("Speed", &LevelStartCutscene::Speed);
    field("StopDistance", &LevelStartCutscene::StopDistance);
    field("UsePlayerTarget", &LevelStartCutscene::UsePlayerTarget);
    field("UseLookAt", &LevelStartCutscene::UseLookAt);
    field("IsSkipAble", &LevelStartCutscene::IsSkipAble);
    field("offset", &LevelStartCutscene::offset);
}

}  // namespace truant
