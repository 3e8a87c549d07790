/*
 * Turns the start, pause and end of a level into adverts, HUD changes, popups and scene loads.
 * onSuccess and onFail each ask for an advert and start a routine that hides the HUD at once and
 * shows the popup two seconds later. Pausing stops the level timer and the time scale, and
 * resuming brings both back. The references to the HUD, the sounds and the level manager must be
 * set before the buttons are used.
 */
#include "levelcontrol/game_manager.h"

#include <limits>

#include "frontend/levelmanager.h"
#include "levelcontrol/audio_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "levelcontrol/level_manager.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/ads.h"
#include "platform/services/store_page.h"

namespace truant {

namespace {
// What the level-fail popup leaves of the game's speed: all but frozen, not stopped.
constexpr double kFailedTimeScale = 0.00001;

// The level after `level`. The largest level number a store can hold has none after it, so it stays.
int levelAfter(int level) { return level < std::numeric_limits<int>::max() ? level + 1 : level; }
}  // namespace

void advertStep(std::initializer_list<int> rewarded, int interstitial) {
    Ads& ads = engine().ads();
    // For {2, 3, 4} with 2 not ready and 3 ready, 3 is shown and 4 is never asked, so the order in
    // the list is the order of preference.
    for (int placement : rewarded)
        if (ads.isRewardedReady(placement)) {
            ads.showRewarded(placement);
            return;
        }
    ads.showInterstitial(interstitial);
}

void GameManager::start() {
    // onReload and onHome leave the pause and fail popups without restoring the time scale, so a
    // reloaded level would stay frozen without this.
    engine().setTimeScale(1.0);
    engine().device().setOrientation(ScreenOrientation::LandscapeLeft);
    // Placements 0 to 4 are the ones the advertStep calls below ask for.
    for (int placement = 0; placement <= 4; ++placement) engine().ads().loadRewarded(placement);
}

void GameManager::update() {
    const Input& input = engine().input();
    if (input.keyUp(Key::Alpha0))
        onFail();
    else if (input.keyUp(Key::Alpha1))
        onSuccess();
}

// Inside this class the name AudioManager means the field, which hides the type of the same name.
void GameManager::playClick() { AudioManager->PlaySound(AudioManager->Click); }

void GameManager::onSuccess() {
    ntaive->setActive(true);
    advertStep({2, 3, 4}, 3);
    startRoutine(levelUp());
}

// Winning level 3 stores 4 as unlocked before the wait, so a player who leaves during those two
// seconds still keeps it.
Routine GameManager::levelUp() {
    hudPopupManager->onHideHUD();
    // The next level opens now, before the popup says so.
    levelmanager::UpdateLevel(levelAfter(levelManager->LevelNumber));
    co_await waitSeconds(2.0);
    // EnterExitCar::GetIn may have enabled this canvas again during the wait.
    hudPopupManager->VehicleCanvas->setEnabled(false);
    hudPopupManager->LevelUpPopup->setActive(true);
    hudPopupManager->PopCanvas->setEnabled(true);
}

void GameManager::onFail() {
    ntaive->setActive(true);
    advertStep({2, 3, 4}, 4);
    startRoutine(levelFail());
}

Routine GameManager::levelFail() {
    hudPopupManager->onHideHUD();
    co_await waitSeconds(2.0);
    hudPopupManager->LevelFailPopup->setActive(true);
    hudPopupManager->PopCanvas->setEnabled(true);
    // Set last, so the level keeps its normal speed until the popup is up.
    engine().setTimeScale(kFailedTimeScale);
}

void GameManager::OnPause() {
    ntaive->setActive(true);
    advertStep({2, 3, 4}, 1);
    hudPopupManager->PopCanvas->setEnabled(true);
    hudPopupManager->onHideHUD();
    hudPopupManager->PausePopup->setActive(true);
    AudioManager->PlaySound(AudioManager->popUpSound);
    levelManager->UseTimer = false;
    engine().setTimeScale(0.0);
}

void GameManager::OnResume() {
    ntaive->setActive(false);
    playClick();
    hudPopupManager->PopCanvas->setEnabled(false);
    hudPopupManager->onShowHUD();
    hudPopupManager->PausePopup->setActive(false);
    // Only a time trial gets its timer back; otherwise a pause would start a clock in a level that
    // has none.
    if (levelManager->isTimeTrial) levelManager->UseTimer = true;
    engine().setTimeScale(1.0);
}

void GameManager::StartOK() {
    advertStep({2, 3, 4}, 0);
    HUD_PopupManager& hud = *hudPopupManager;
    hud.StartOKButton->gameObject().setActive(false);
    hud.PopCanvas->setEnabled(false);
    // For a level that begins in a vehicle: this activates the canvas's object, and onShowHUD then
    // enables the canvas itself.
    if (levelManager->PlayerCurrentState == PlayerState::onRide) hud.VehicleCanvas->gameObject().setActive(true);
    hud.onShowHUD();
    playClick();
    if (!levelManager->isTimeTrial) {
        // The label's parent is the whole timer panel, so hiding it leaves no empty frame on
        // screen.
        Transform* panel = hud.TimeText->transform().parent();
        if (!panel) throwMissing("parent of TimeText (the timer panel)");
        panel->gameObject().setActive(false);
    } else {
        levelManager->UseTimer = true;
    }
}

void GameManager::onVideoSkip() {
    // Every press adds one more handler; a handler whose game manager is gone is dropped.
    engine().ads().onRewardedWatched.connect(this, &GameManager::ggggg);
    playClick();
    advertStep({0, 1, 2, 3, 4}, 1);
}

void GameManager::ggggg() {
    levelmanager::setLevel(levelAfter(levelManager->LevelNumber));
    engine().scenes().load("levelselecion");
}

void GameManager::onReload() {
    playClick();
    // The stored "key" is left alone, so a scene that picks its level by it opens the same one
    // again.
    engine().scenes().load(levelManager->LevelName);
}

void GameManager::onHome() {
    playClick();
    engine().scenes().load("Menu");
}

void GameManager::onHomeSuccess() {
    playClick();
    engine().scenes().load("Menu");
}

void GameManager::onNextLevel() {
    playClick();
    // After a win of level 3, levelUp has already unlocked 4, so setLevel(4) passes its check and
    // stores 4 as the chosen level.
    levelmanager::setLevel(levelAfter(levelManager->LevelNumber));
    engine().scenes().load("levelselecion");
}

void GameManager::onRateUs() {
    playClick();
    engine().device().openUrl(storePageAddress());
}

void GameManager::OnRateUsLater() { playClick(); }

void GameManager::onHideObjective() {
    hudPopupManager->PopCanvas->setEnabled(false);
    hudPopupManager->ObjectiveList->hide();
}

REGISTER_COMPONENT(GameManager) {
    FIELDS(hudPopupManager, AudioManager, levelManager, car, car1, car2, car3, ntaive);
    OPS(onSuccess, onFail, OnPause, OnResume, StartOK, onVideoSkip, ggggg, onReload, onHome, onHomeSuccess, onNextLevel,
        onRateUs, OnRateUsLater, onHideObjective);
}

}  // namespace truant
