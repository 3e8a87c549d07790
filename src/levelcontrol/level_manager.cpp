/*
 * Carries a level from its opening through its objectives to a win or a loss. start fills the
 * counters and the objective list, places the player, loads the first objective and launches a
 * routine: the cutscene, or the level description directly. After that, update counts down the
 * loaded objective's time while TaskCompleted moves through the table entry by entry. Both
 * outcomes are reported through gameManager. These paths share the counters, ObjectiveTimer and
 * UseTimer.
 */
#include "levelcontrol/level_manager.h"

#include <cmath>

#include "frontend/levelmanager.h"
#include "levelcontrol/audio_manager.h"
#include "levelcontrol/cut_scene_manager.h"
#include "levelcontrol/dialogue_manager.h"
#include "levelcontrol/game_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "levelcontrol/level_start_cutscene.h"
#include "levelcontrol/objective_manager.h"
#include "platform/core/call_by_name.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/minimap.h"

namespace truant {

void LevelManager::start() {
    GameObject& player = *Player;
    if (!player.activeSelf()) player.setActive(true);
    PlayerAnimator = player.getComponent<Animator>();

    LevelName = engine().scenes().activeName();
    LevelNumber = levelmanager::GetLevel();

    gameManager->levelManager = Ref<LevelManager>(this);

    // The counters must be set before the calls below: SetObjectiveList loops up to
    // ObjectiveCount, and GetObjective reads the entry at CurrentObjectiveCount, whose declared -1
    // matches no entry.
    CurrentObjectiveCount = 0;
    ObjectiveCompleted = 0;
    ObjectiveCount = static_cast<int>(objectiveManager->objectives.size());

    SetObjectiveList();
    SetPlayerStartState();
    GetObjective();
    if (UseLevelStartCutscene)
        crtn = startRoutine(StartCutscene(LevelStartCutSceneTime));
    else
        startRoutine(StartLevel());
    ResetTimer();
}

void LevelManager::SetObjectiveList() {
    ObjectiveManager& table = *objectiveManager;
    AllDescriptions.assign(static_cast<size_t>(std::max(ObjectiveCount, 0)), std::string());
    for (int i = 0; i < ObjectiveCount; ++i) {
        AllDescriptions[static_cast<size_t>(i)] = table.getObjectiveDescription(i);
        des.push_back(AllDescriptions[static_cast<size_t>(i)]);
    }
    hudPopupManager->setObjectiveList(des, 0);
}

void LevelManager::SetPlayerStartState() {
    // A ride start returns early, so it skips MoveVehicleToTransform, the PlayerCurrentState
    // assignment and the minimap wiring below.
    if (PlayerStartState == PlayerState::onRide) {
        // A vehicle start puts the vehicle, not the player, at the player's start pose.
        if (MovePlayerToTransform) {
            Transform& vehicle = Playervehicle->transform();
            vehicle.setPosition(PlayerInitialPosition->position());
            vehicle.setRotation(PlayerInitialPosition->rotation());
        }
        // Seating the player is the vehicle logic's; its enter sets the player state.
        callOn(*Player, "EnterExitPlayer", "startSitIn", Playervehicle->id());
        return;
    }

    if (MovePlayerToTransform)
        Player->transform().setPositionAndRotation(PlayerInitialPosition->position(),
                                                   PlayerInitialPosition->rotation());
    if (MoveVehicleToTransform)
        Playervehicle->transform().setPositionAndRotation(VehicleInitialPosition->position(),
                                                          VehicleInitialPosition->rotation());
    PlayerCurrentState = PlayerStartState;

    GameObject& minimapObject = *hudPopupManager->Minimap;
    Ref<truant::Minimap> minimap = minimapObject.getComponent<truant::Minimap>();
    if (!minimap) throwMissing("Minimap on \"" + minimapObject.name() + "\"");
    GameObject& rig = *PlayerCamera;
    Ref<Camera> camera = rig.getComponentInChildren<Camera>();
    if (!camera) throwMissing("Camera on or under \"" + rig.name() + "\" (PlayerCamera)");
    minimap->referenceCamera = camera;
    minimap->referenceTransform = Ref<Transform>(rig.transform());
}

// Loads the entry at CurrentObjectiveCount and then steps the counter, which therefore stands one
// past the objective in play: 1 while the first objective is running.
void LevelManager::GetObjective() {
    ObjectiveName = objectiveManager->getObjectiveName(CurrentObjectiveCount);
    ObjectiveTimer = objectiveManager->getObjectiveTime(CurrentObjectiveCount);
    CurrentObjectiveCount += 1;
}

void LevelManager::splitTime() {
    // Truncated toward zero, remainders keep the sign. Done in floating point so that
    // a huge or broken time from the scene cannot overflow an int.
    double t = std::isfinite(ObjectiveTimer) ? ObjectiveTimer : 0.0;
    // Whole hours drop out: 3725 seconds truncates to 62 minutes, and 62 mod 60 leaves minute 2,
    // with Seconds 5.
    minute = static_cast<int>(std::fmod(std::trunc(t / 60.0), 60.0));
    Seconds = static_cast<int>(std::fmod(std::trunc(t), 60.0));
}

// Writes the loaded time to the screen without changing it, so GetObjective must have run before.
// Nothing is padded here: 125 seconds reads "2 : 5", where update would write " 02 : 05".
void LevelManager::ResetTimer() {
    splitTime();
    hudPopupManager->TimeText->text = std::to_string(minute) + " : " + std::to_string(Seconds);
}

void LevelManager::update() {
    if (!UseTimer) return;
    ObjectiveTimer -= engine().deltaTime();
    splitTime();
    // The minutes always get a leading zero; the seconds only below ten.
    hudPopupManager->TimeText->text =
        " 0" + std::to_string(minute) + (Seconds < 10 ? " : 0" : " : ") + std::to_string(Seconds);
    // An objective without a positive time loads as 0, so with UseTimer on it fails at the next
    // update. UseTimer is cleared first so that the failure is reported once and not every frame.
    if (ObjectiveTimer <= 0.0f) {
        UseTimer = false;
        TaskFailed(ObjectiveCompleted);
    }
}

void LevelManager::TaskCompleted(const std::string& TaskName) {
    if (TaskName != ObjectiveName) return;
    ObjectiveCompleted += 1;
    // With three objectives the third completion makes 3 == 3 and wins. Earlier completions load
    // the next entry, whose time replaces whatever was left on the clock.
    if (ObjectiveCompleted == ObjectiveCount) {
        UseTimer = false;
        EventCamera->setActive(true);
        gameManager->onSuccess();
        AudioManager->PlaySound(AudioManager->Win);
    } else {
        GetObjective();
        Dropdown& list = *hudPopupManager->ObjectiveList;
        list.setValue(list.value() + 1);
        AudioManager->PlaySound(AudioManager->TaskSound);
    }
}

// Moves the counter back from one past the objective to the objective itself. With two done, the
// callers here pass 2, the index of the third entry, so a later GetObjective would load that one
// again.
void LevelManager::TaskFailed(int FailedTaskNumber) {
    CurrentObjectiveCount = FailedTaskNumber;
    gameManager->onFail();
}

// Stops the countdown before reporting, so that update cannot report a second failure. A timeout
// goes straight to TaskFailed and does not pass through here.
void LevelManager::Failed() {
    UseTimer = false;
    TaskFailed(ObjectiveCompleted);
    AudioManager->PlaySound(AudioManager->Lose);
}

void LevelManager::SetPlayerState(PlayerState ps) { PlayerCurrentState = ps; }

Routine LevelManager::StartCutscene(float time) {
    HUD_PopupManager& hud = *hudPopupManager;
    GameObject& camera = *LevelStartCutsceneCamera;
    Ref<LevelStartCutscene> cutscene = camera.getComponent<LevelStartCutscene>();
    if (!cutscene) throwMissing("LevelStartCutscene on \"" + camera.name() + "\" (LevelStartCutsceneCamera)");
    if (cutscene->IsSkipAble) {
        hud.CutSceneSkip->gameObject().setActive(true);
        hud.CutSceneSkip->onClick.addListener(this, &LevelManager::EndCutscene);
    }
    Log::info("inCutscene");
    hud.onHideHUD();
    hud.StartOKButton->gameObject().setActive(false);
    camera.setActive(true);
    co_await waitSeconds(time);
    hudPopupManager->fader->fadeCover(1.0f);
    co_await waitSeconds(0.5);
    EndCutscene();
}

// Reached from the end of StartCutscene or from a click on the skip button.
void LevelManager::EndCutscene() {
    AudioManager->PlaySound(AudioManager->Click);
    // After a skip the cutscene routine is still waiting; left running, it would come back here
    // and start StartLevel a second time.
    stopRoutine(crtn);
    LevelStartCutsceneCamera->setActive(false);
    hudPopupManager->fader->fadeCover(1.0f);
    startRoutine(StartLevel());
    // Hidden so that another click cannot start StartLevel again.
    hudPopupManager->CutSceneSkip->gameObject().setActive(false);
}

// Counted from its own start, the reveal and the description come after 1 second, and the OK
// button replaces the description after 6. The first second gives the cover requested by
// EndCutscene time before the reveal.
Routine LevelManager::StartLevel() {
    co_await waitSeconds(1.0);
    HUD_PopupManager& hud = *hudPopupManager;
    hud.fader->fadeReveal(1.0f);
    hud.LevelDescptionT->text = LevelDescription;
    hud.LevelDescptionT->gameObject().setActive(true);
    hud.PopCanvas->setEnabled(true);
    co_await waitSeconds(5.0);
    hudPopupManager->StartOKButton->gameObject().setActive(true);
    hudPopupManager->LevelDescptionT->gameObject().setActive(false);
}

REGISTER_COMPONENT(LevelManager) {
    FIELDS(LevelName, LevelNumber, LevelDescription, gameManager, objectiveManager, hudPopupManager, cutsceneManager,
           dialogueManager, AudioManager, Player, Playervehicle, PlayerStartState, PlayerCurrentState,
           MovePlayerToTransform, PlayerInitialPosition, MoveVehicleToTransform, VehicleInitialPosition, PlayerAnimator,
           PlayerCamera, VehiclesCamera, EventCamera, LevelStartCutsceneCamera, MotionCapturingCamera,
           LevelStartCutSceneTime, UseLevelStartCutscene, UseTimer, isTimeTrial, minute, Seconds, ObjectiveCount,
           CurrentObjectiveCount, ObjectiveCompleted, ObjectiveTimer, ObjectiveName, AllDescriptions, des);
    OPS(TaskCompleted, TaskFailed, Failed, SetPlayerState, getPlayerState, getLevelNumber, ResumeCheckPoint,
        EndCutscene, GetObjective, SetObjectiveList, SetPlayerStartState, ResetTimer, StartCutscene, StartLevel);
}

}  // namespace truant
