#pragma once
// Runs the play of a level: start-up, pause and resume, start-OK, the two endings with
// their popups, the adverts, and the popup buttons that leave the level.
#include <initializer_list>

#include "platform/core/component.h"
#include "platform/time/routine.h"

namespace truant {

class AudioManager;
class HUD_PopupManager;
class LevelManager;

class GameManager : public Component {
public:
    Ref<HUD_PopupManager> hudPopupManager;
    Ref<truant::AudioManager> AudioManager;
    Ref<LevelManager> levelManager;  // the level manager writes itself here at start-up
    Ref<GameObject> car;
    Ref<GameObject> car1;
    Ref<GameObject> car2;
    Ref<GameObject> car3;
    Ref<GameObject> ntaive;  // shown when a popup sequence starts, hidden on resume

    void start() override;
    void update() override;  // debug keys: 0 fails the level, 1 wins it

    void onSuccess();
    void onFail();
    void OnPause();
    void OnResume();
    void StartOK();
    void onVideoSkip();
    void ggggg();
    void onReload();
    void onHome();
    void onHomeSuccess();
    void onNextLevel();
    void onRateUs();
    void OnRateUsLater();
    void onHideObjective();

private:
    Routine levelUp();
    Routine levelFail();
    void playClick();
};

// Asks each placement in turn for a ready rewarded video and shows the first one; with
// none ready, shows the interstitial of `interstitial` instead.
void advertStep(std::initializer_list<int> rewarded, int interstitial);

}  // namespace truant
