#pragma once
// The quiz level's opening: after 12 seconds the teacher's animation freezes, the quiz shows
// and the level-start camera move begins. The quiz ends the level by itself.
#include "platform/core/component.h"
#include "platform/time/routine.h"

namespace truant {

class Lvl3scr : public Component {
public:
    Ref<GameObject> quizgame;
    Ref<GameObject> teacher;  // has an animation controller
    Ref<GameObject> cam;      // has a LevelStartCutscene

    void start() override;
    Routine startg();
};

}  // namespace truant
