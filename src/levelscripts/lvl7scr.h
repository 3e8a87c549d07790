#pragma once
// The dance game. Every 4 seconds one of four buttons lights up, and the player must press
// it before the next one lights: a right press scores a point, a wrong or missing one costs
// one of three lives. Ten points win the level; losing every life loses it.
#include <vector>

#include "platform/core/component.h"

namespace truant {

class Animator;
class AudioManager;
class Button;
class Text;

class Lvl7scr : public Component {
public:
    Ref<GameObject> gamemanager;  // carries the GameManager and the HUD_PopupManager
    Ref<truant::AudioManager> AM;
    std::vector<Ref<Button>> buttons;  // the four dance buttons, each with an image
    // Working fields, read by playtests.
    int lives = 0;  // 3 from the first run
    int score = 0;
    int currentval = 0;                  // the button lit in this beat, 0 to 3
    bool canpress = false;               // a button is lit and not yet answered
    bool runonce = false;                // the outcome has been reported
    std::vector<Ref<Text>> livesnscore;  // 0 shows the lives, 1 the score
    Ref<Animator> playeranimator;

    void start() override;
    void update() override;
    void chooserand();
    void dance0() { dance(0); }
    void dance1() { dance(1); }
    void dance2() { dance(2); }
    void dance3() { dance(3); }

private:
    void dance(int pressed);
    void missOrWrong();
    void dimAll();
    void light(int index);
};

}  // namespace truant
