/*
 * Keeps the state that the start-up steps, the per-frame countdown and the task calls work on
 * together. The scene supplies the references and start options, start resets the counters, and
 * from then on each completed task or failure moves them. Other code reports progress through
 * TaskCompleted and Failed.
 */
#pragma once
// The spine of a level: start-up (player placement, objective list, start cutscene and
// description), the current objective with its countdown, and success or failure.
#include <list>
#include <string>
#include <vector>

#include "levelcontrol/player_state.h"
#include "platform/animation/animator.h"
#include "platform/core/component.h"
#include "platform/time/routine.h"

namespace truant {

class AudioManager;
class CutSceneManager;
class DialogueManager;
class GameManager;
class HUD_PopupManager;
class ObjectiveManager;

class LevelManager : public Component {
public:
    std::string LevelName;
    int LevelNumber = 0;
    std::string LevelDescription;
    Ref<GameManager> gameManager;
    Ref<ObjectiveManager> objectiveManager;
    Ref<HUD_PopupManager> hudPopupManager;
    Ref<CutSceneManager> cutsceneManager;
    Ref<DialogueManager> dialogueManager;
    // The member has the same name as its type, so the type needs the truant:: prefix here.
    Ref<truant::AudioManager> AudioManager;
    Ref<GameObject> Player;
    Ref<GameObject> Playervehicle;
    PlayerState PlayerStartState = PlayerState::onFoot;
    PlayerState PlayerCurrentState = PlayerState::onFoot;
    // For a ride start this moves the vehicle, not the player, to PlayerInitialPosition.
    bool MovePlayerToTransform = false;
    Ref<Transform> PlayerInitialPosition;
    // Read only for an on-foot start.
    bool MoveVehicleToTransform = false;
    Ref<Transform> VehicleInitialPosition;
    Ref<Animator> PlayerAnimator;
    Ref<GameObject> PlayerCamera;
    Ref<GameObject> VehiclesCamera;
    Ref<GameObject> EventCamera;
    Ref<GameObject> LevelStartCutsceneCamera;
    std::vector<Ref<GameObject>> MotionCapturingCamera;
    float LevelStartCutSceneTime = 0.0f;
    bool UseLevelStartCutscene = false;
    // Gates the countdown in update; cleared on a win, a timeout and a call to Failed.
    bool UseTimer = false;
    bool isTimeTrial = true;
    int minute = 0;
    int Seconds = 0;
    int ObjectiveCount = 0;
    // Index of the entry GetObjective loads next, normally one ahead of the objective in play.
    int CurrentObjectiveCount = -1;
    // Number of objectives done, and so also the index of the one in play.
    int ObjectiveCompleted = 0;
    // Seconds left for the current objective.
    float ObjectiveTimer = 0.0f;
    std::string ObjectiveName;
    std::vector<std::string> AllDescriptions;
    std::list<std::string> des;
    // The running cutscene routine, kept so that EndCutscene can stop it.
    RoutineHandle crtn;

    void start() override;
    void update() override;  // the objective timer

    void TaskCompleted(const std::string& TaskName);
    void TaskFailed(int FailedTaskNumber);
    void Failed();
    void SetPlayerState(PlayerState ps);
    PlayerState getPlayerState() { return PlayerCurrentState; }
    int getLevelNumber() { return LevelNumber; }
    void ResumeCheckPoint() {}
    void EndCutscene();
    void GetObjective();
    void SetObjectiveList();
    void SetPlayerStartState();
    void ResetTimer();
    Routine StartCutscene(float time);
    Routine StartLevel();

private:
    void splitTime();
};

}  // namespace truant
