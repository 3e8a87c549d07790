#pragma once
// A checkpoint of a level's chain: the children of one parent, in chain order, only the
// head active. The right collider entering (or leaving) its trigger volume fires it; it
// performs its action at once or once the player presses the HUD's action button, and
// the action ends by switching on the next checkpoint and removing this one.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/enum_traits.h"
#include "platform/core/record.h"
#include "platform/scene/assets.h"
#include "platform/time/routine.h"

namespace truant {

class Animator;
class Button;
class Collider;
class HUD_PopupManager;
class LevelManager;
class ScreenFader;

// The action a checkpoint performs.
enum class CheckPoint {
    Simple = 0,
    ObjectiveTask = 1,
    Cutscene = 2,
    Dialogue = 3,
    SetActive = 4,
    animation = 5,
    fader = 6,
    waiting = 7,
    sound = 8
};
enum class ObjectiveTaskType { None = 0, PickORPlace = 1, OnlyAnimation = 2, CallAFunction = 3 };
// When the checkpoint fires.
enum class TriggerType { Enter = 0, Stay = 1, Exit = 2 };
// Which collider fires it: the player on foot ("Player") or the player's vehicle ("PlayerVehicle").
enum class Trigger { Player = 0, Vehicle = 1 };

template <>
struct EnumTraits<CheckPoint> {
    static constexpr const char* name = "CheckPoint";
    static inline const std::vector<std::pair<std::string, int>> values = {
        {"Simple", 0},    {"ObjectiveTask", 1}, {"Cutscene", 2}, {"Dialogue", 3}, {"SetActive", 4},
        {"animation", 5}, {"fader", 6},         {"waiting", 7},  {"sound", 8}};
};
template <>
struct EnumTraits<ObjectiveTaskType> {
    static constexpr const char* name = "ObjectiveTaskType";
    static inline const std::vector<std::pair<std::string, int>> values = {
        {"None", 0}, {"PickORPlace", 1}, {"OnlyAnimation", 2}, {"CallAFunction", 3}};
};
template <>
struct EnumTraits<TriggerType> {
    static constexpr const char* name = "TriggerType";
    static inline const std::vector<std::pair<std::string, int>> values = {{"Enter", 0}, {"Stay", 1}, {"Exit", 2}};
};
template <>
struct EnumTraits<Trigger> {
    static constexpr const char* name = "Trigger";
    static inline const std::vector<std::pair<std::string, int>> values = {{"Player", 0}, {"Vehicle", 1}};
};

// One entry of a SetActive checkpoint: the object and the active state it is given.
struct SetActiveObjects {
    static constexpr const char* kRecordName = "SetActiveObjects";
    Ref<GameObject> object;
    bool state = false;

    static void describe(FieldListBuilder<SetActiveObjects>& b);
};

class CheckPointSystem : public Component {
public:
    // The head of the chain: each checkpoint writes itself here when it first runs.
    static Ref<CheckPointSystem> instance;

    Trigger trigger = Trigger::Player;
    TriggerType triggerType = TriggerType::Enter;
    CheckPoint checkPointType = CheckPoint::Simple;
    bool AutoAction = false;
    Ref<Button> ActionTriggerButton;  // run time: the HUD's action button
    Ref<LevelManager> LM;             // run time
    std::string ObjectiveName;
    ObjectiveTaskType objectiveTaskType = ObjectiveTaskType::None;
    bool PostionToCheckpoint = false;
    bool RotationToCheckpoint = false;
    Ref<GameObject> BeforeActionObject;
    Ref<GameObject> AfterActionObject;
    float ActionDelay = 0.0f;
    Asset<TemplateAsset> ActionParticle;
    std::string ActionAnimationName;
    Ref<Animator> PlayerAnimator;  // run time: the level manager's
    float ObjectiveCompletionDelay = 0.0f;
    Ref<GameObject> MapMarker;  // nothing reads it
    Asset<SoundClip> sound;
    Ref<GameObject> ingamecutscene;
    int waittime = 0;
    Ref<GameObject> dialogueinput;
    bool usetimer = false;
    int dialoguetime = 0;
    std::vector<SetActiveObjects> Objects;
    Ref<Collider> otherTrigger;  // run time: the last collider that passed the check
    std::string funcionname;
    std::vector<Ref<GameObject>> objects;  // nothing reads it
    int layerno = 0;
    std::string animationname;
    int timebeforeanim = 0;
    int timeafteranim = 0;
    bool val = false;
    std::string paraname;
    float waittimeval = 0.0f;
    // Run time: the action button is shown for this checkpoint and a press performs its action.
    bool armed = false;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    bool CheckTriggerType(Collider& other);
    void Triggered();
    void PerformAction();
    void ActivateNextCheckPoint();
    void TaskOK();
    Routine ObjectiveCompletion();
    Routine playcutscene();
    Routine startdialogue();
    void OnSetActiveObjects();
    Routine onanimplay();
    Routine fade();
    Routine wait();
    void changescene();

    // For `truant check`: fields this checkpoint's kind needs that the scene leaves empty.
    std::vector<std::string> sceneWarnings() const;

private:
    // The action started by the last firing is still going (a routine, or TaskOK due).
    bool acting() const;
    void onActionButton();
    HUD_PopupManager& routineHud() const;
    ScreenFader& screenFader() const;
    void snapPosition(GameObject& target) const;
    void snapRotation(GameObject& target) const;
    void swapBeforeAndAfter();
    void callOwnOperation(const std::string& name);

    RoutineHandle action_;
    Ref<Button> listeningTo_;     // the action button this checkpoint's handler is on
    bool stayFired_ = false;      // a Stay checkpoint fired for the collider inside
    bool callingByName_ = false;  // inside the operation a CallAFunction task runs
};

}  // namespace truant
