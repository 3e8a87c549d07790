/*
 * Runs one checkpoint of a mission chain. The trigger callbacks filter the collider by tag and
 * call Triggered, which either acts at once or arms the HUD's action button; PerformAction then
 * starts the action for the checkpoint's type. The actions lead to ActivateNextCheckPoint, which
 * switches on the next child of the parent and destroys this object at the end of the frame, so
 * what follows that call must finish within the frame. start has to run before a trigger arrives,
 * because it fetches the manager, the animator and the button. Snapping and objective tasks also
 * need otherTrigger, which CheckTriggerType stores.
 */
#include "missions/check_point_system.h"

#include <cmath>

#include "levelcontrol/audio_manager.h"
#include "levelcontrol/game_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "levelcontrol/level_manager.h"
#include "missions/chain.h"
#include "platform/animation/animator.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/screen_fader.h"
#include "platform/ui/widgets.h"

namespace truant {

// Overwritten by each start, so it refers to the checkpoint that started last.
Ref<CheckPointSystem> CheckPointSystem::instance;

namespace {

// The action animations of objective tasks play on this layer of the player's controller.
constexpr int kActionLayer = 5;
constexpr float kCrossFadeSeconds = 0.1f;
constexpr double kSnapPause = 0.35;  // after each snap of a pick-or-place task
constexpr float kMessageSeconds = 2.0f;

// Four decimals: enough to compare poses, short enough to read.
std::string describe(glm::quat q) {
    // Adding 0.0f turns a negative zero into zero, so -0.00001 becomes 0 and not -0.
    auto n = [](float v) { return formatNumber(std::round(v * 10000.0f) / 10000.0f + 0.0f); };
    return "(" + n(q.x) + ", " + n(q.y) + ", " + n(q.z) + ", " + n(q.w) + ")";
}

}  // namespace

// ---------------------------------------------------------------- first run, the collider check

void CheckPointSystem::start() {
    instance = Ref<CheckPointSystem>(this);
    // LM comes first because the next two lines read from it. They replace whatever the scene had
    // set in those fields.
    LM = levelManagerTagged("LevelManager");
    PlayerAnimator = LM->PlayerAnimator;
    ActionTriggerButton = LM->hudPopupManager->ActionButton;
    // ArrowPointer finds the current checkpoint by this tag. It is taken on the first run, so
    // members that have not been switched on do not have it yet.
    gameObject().setTag("CP");
}

// More than a test: a match stores the collider in otherTrigger for the action to use later, and
// the player or vehicle in the wrong role brings up a message. Any other tag is refused silently.
// otherTrigger keeps its value after the collider leaves.
bool CheckPointSystem::CheckTriggerType(Collider& other) {
    const std::string& tag = other.gameObject().tag();
    if (trigger == Trigger::Player && tag == "Player") {
        otherTrigger = Ref<Collider>(other);
        return true;
    }
    if (trigger == Trigger::Vehicle && tag == "PlayerVehicle") {
        otherTrigger = Ref<Collider>(other);
        return true;
    }
    if (trigger == Trigger::Player && tag == "PlayerVehicle") {
        LM->hudPopupManager->ShowMessage("you need to be out of your vehicle", kMessageSeconds);
        return false;
    }
    if (trigger == Trigger::Vehicle && tag == "Player") {
        LM->hudPopupManager->ShowMessage("you need to be in the vehicle", kMessageSeconds);
        return false;
    }
    return false;
}

void CheckPointSystem::onTriggerEnter(Collider& other) {
    Log::info("In Trigger Enter" + other.gameObject().name());
    if (triggerType != TriggerType::Enter) return;
    if (!CheckTriggerType(other)) return;
    Log::info("In Trigger Enter with right player" + otherTrigger->gameObject().name());
    Triggered();
}

void CheckPointSystem::onTriggerStay(Collider& other) {
    if (triggerType != TriggerType::Stay) return;
    if (!CheckTriggerType(other)) return;
    // Once per visit: standing in the volume does not fire it again every step.
    if (stayFired_) return;
    // Set before firing, and also when Triggered refuses because an action still runs: that visit
    // is used up, and the collider has to leave and return.
    stayFired_ = true;
    Triggered();
}

void CheckPointSystem::onTriggerExit(Collider& other) {
    switch (triggerType) {
        case TriggerType::Exit:
            if (CheckTriggerType(other)) Triggered();
            break;
        case TriggerType::Enter:
            // Walked out without pressing: the button goes and the controls come back.
            if (CheckTriggerType(other)) {
                // PerformAction hides the button on a press. Leaving the volume after that finds
                // it hidden, so the controls are not handed back here in the middle of an action.
                bool wasShown = ActionTriggerButton->isActiveAndEnabled();
                armed = false;
                if (wasShown) {
                    ActionTriggerButton->gameObject().setActive(false);
                    LM->hudPopupManager->onshowcontrol();
                }
            }
            break;
        case TriggerType::Stay: {
            // The right collider has left: its next visit fires again. No check, no message.
            const std::string& tag = other.gameObject().tag();
            if (tag == (trigger == Trigger::Player ? "Player" : "PlayerVehicle")) stayFired_ = false;
            break;
        }
    }
}

// ---------------------------------------------------------------- firing

bool CheckPointSystem::acting() const { return engine().routines().running(action_) || isInvoking("TaskOK"); }

// acting checks two things because an OnlyAnimation task ends its routine at once while its TaskOK
// is still due.
void CheckPointSystem::Triggered() {
    // One firing, one action: firing again while the action runs starts nothing.
    if (acting()) return;
    if (AutoAction) {
        PerformAction();
        return;
    }
    Button& button = *ActionTriggerButton;
    button.gameObject().setActive(true);
    // Without AutoAction the player has to press first, so the button takes the place of the
    // controls until he does or walks out.
    LM->hudPopupManager->onhideControl();
    // Registered once: arming again must not make one press act twice.
    if (listeningTo_ != ActionTriggerButton) {
        button.onClick.addListener(this, &CheckPointSystem::onActionButton);
        listeningTo_ = ActionTriggerButton;
    }
    armed = true;
}

// Checkpoints share the HUD's button, and a listener stays on it after its checkpoint is disarmed.
// The flag lets just the armed one answer a press.
void CheckPointSystem::onActionButton() {
    if (armed) PerformAction();
}

void CheckPointSystem::PerformAction() {
    // Disarmed before the action starts, so another press during a long action does nothing.
    armed = false;
    ActionTriggerButton->gameObject().setActive(false);
    // The timed actions keep their routine in action_, which acting reads to refuse a second
    // firing. Simple, SetActive and sound finish within this call and store nothing.
    switch (checkPointType) {
        case CheckPoint::Simple:
            ActivateNextCheckPoint();
            break;
        case CheckPoint::ObjectiveTask:
            action_ = startRoutine(ObjectiveCompletion());
            break;
        case CheckPoint::Cutscene:
            action_ = startRoutine(playcutscene());
            break;
        case CheckPoint::Dialogue:
            action_ = startRoutine(startdialogue());
            break;
        case CheckPoint::SetActive:
            OnSetActiveObjects();
            break;
        case CheckPoint::animation:
            action_ = startRoutine(onanimplay());
            break;
        case CheckPoint::fader:
            action_ = startRoutine(fade());
            break;
        case CheckPoint::waiting:
            action_ = startRoutine(wait());
            break;
        case CheckPoint::sound:
            LM->AudioManager->PlaySound(sound);
            ActivateNextCheckPoint();
            break;
    }
}

// ---------------------------------------------------------------- advancing the chain

void CheckPointSystem::snapPosition(GameObject& target) const {
    target.transform().setPosition(transform().position());
}

void CheckPointSystem::snapRotation(GameObject& target) const {
    target.transform().setRotation(transform().rotation());
    Log::info("rotated " + describe(target.transform().rotation()) + "   " + describe(transform().rotation()));
}

void CheckPointSystem::ActivateNextCheckPoint() {
    Transform* chain = transform().parent();
    if (!chain) throwMissing("the parent of \"" + gameObject().name() + "\" (the chain this checkpoint belongs to)");
    // The last checkpoint stays where it is, and may fire again.
    if (chain->childCount() < 2) return;
    // Reached only when there is a next checkpoint, so the last one does not snap here. With
    // either flag set, otherTrigger must hold the collider that fired.
    if (PostionToCheckpoint) snapPosition(otherTrigger->gameObject());
    if (RotationToCheckpoint) snapRotation(otherTrigger->gameObject());
    chain->child(1).gameObject().setActive(true);
    // Removal waits for the end of the frame, so the callers' remaining lines still run, such as
    // TaskOK giving the controls back.
    engine().destroy(gameObject());
}

// invoke and isInvoking refer to this method by the string "TaskOK", so a rename has to change
// those strings too. The report goes out before the chain advances.
void CheckPointSystem::TaskOK() {
    LM->TaskCompleted(ObjectiveName);
    ActivateNextCheckPoint();
    LM->hudPopupManager->onshowcontrol();
}

// ---------------------------------------------------------------- the actions

HUD_PopupManager& CheckPointSystem::routineHud() const { return *LM->gameManager->hudPopupManager; }

ScreenFader& CheckPointSystem::screenFader() const {
    GameObject& managers = LM->gameManager->gameObject();
    // Looks for the HUD on the game manager's own object, where routineHud reads the manager's
    // field instead. The fader comes from the component found here.
    Ref<HUD_PopupManager> hud = managers.getComponent<HUD_PopupManager>();
    if (!hud) throwMissing("HUD_PopupManager on \"" + managers.name() + "\" (the object of LM.gameManager)");
    return *hud->fader;
}

// A name that cannot be called is logged and not thrown, so ObjectiveCompletion still advances the
// chain afterwards.
void CheckPointSystem::callOwnOperation(const std::string& name) {
    const OpInfo* op = type().op(name);
    if (!op) {
        std::vector<std::string> names;
        for (auto& o : type().ops) names.push_back(o.name);
        Log::error(typeName() + " has no operation \"" + name + "\" to call by name" + closestName(name, names));
        return;
    }
    if (op->arg != ArgKind::None) {
        Log::error(typeName() + "." + op->name + " takes an argument and cannot be called by name");
        return;
    }
    // An operation that comes back here (PerformAction, ObjectiveCompletion) would never end.
    if (callingByName_) {
        Log::error(typeName() + " on \"" + gameObject().path() + "\": \"" + name +
                   "\" called by name calls an operation by name again; not run");
        return;
    }
    // With funcionname set to "PerformAction", the call starts ObjectiveCompletion again, which
    // arrives here a second time; the flag is then set and the call is refused.
    callingByName_ = true;
    engine().callOperation(*this, *op);
    callingByName_ = false;
}

Routine CheckPointSystem::ObjectiveCompletion() {
    // The first child is the visible part. It must exist, because it is fetched before the kind of
    // task is looked at.
    engine().destroy(transform().child(0).gameObject());
    switch (objectiveTaskType) {
        case ObjectiveTaskType::None:
            TaskOK();
            co_return;
        case ObjectiveTaskType::CallAFunction:
            // Run now rather than scheduled: this checkpoint is removed at the end of the
            // frame, and a call that falls due after that would be lost with it.
            callOwnOperation(funcionname);
            ActivateNextCheckPoint();
            co_return;
        case ObjectiveTaskType::PickORPlace:
        case ObjectiveTaskType::OnlyAnimation:
            break;
    }
    // Fired by the vehicle the task completes as well, without the player's animation and snaps.
    bool onFoot = otherTrigger->gameObject().tag() == "Player";
    if (objectiveTaskType == ObjectiveTaskType::OnlyAnimation) {
        // Scheduled before the vehicle case returns, so the task completes for a vehicle too. The
        // routine then ends without waiting for the delay.
        invoke("TaskOK", ObjectiveCompletionDelay);
        if (!onFoot) co_return;
        if (PostionToCheckpoint) otherTrigger->transform().setPosition(transform().position());
        if (RotationToCheckpoint) otherTrigger->transform().setRotation(transform().rotation());
        PlayerAnimator->crossFadeInFixedTime(ActionAnimationName, kCrossFadeSeconds, kActionLayer);
        co_return;
    }
    Log::info(otherTrigger->gameObject().name());
    // The delay counts from here, not from the end of the snaps. On foot with both snaps the swap
    // comes after 0.35 + 0.35 + ActionDelay, so with an ActionDelay of 1 the completion delay must
    // be above 1.7 for the swap to come before the checkpoint is removed.
    invoke("TaskOK", ObjectiveCompletionDelay);
    if (onFoot) {
        if (PostionToCheckpoint) {
            snapPosition(otherTrigger->gameObject());
            co_await waitSeconds(kSnapPause);
        }
        if (RotationToCheckpoint) {
            snapRotation(otherTrigger->gameObject());
            co_await waitSeconds(kSnapPause);
        }
        PlayerAnimator->play(ActionAnimationName, kActionLayer);
    }
    co_await waitSeconds(ActionDelay);
    swapBeforeAndAfter();
}

// Shows the finished object, plays the effect and hides the old object last. Each step is
// optional, but the effect needs both objects: it takes its place from the one and its rotation
// from the other.
void CheckPointSystem::swapBeforeAndAfter() {
    if (AfterActionObject) AfterActionObject->setActive(true);
    if (ActionParticle) {
        TemplateAsset& effect = *ActionParticle;
        GameObject* prototype = engine().object(effect.prototype);
        // The prototype is checked before anything is created, so a template without a particle
        // system throws and leaves no copy behind. Its duration also sets when the copy is
        // removed.
        Ref<ParticleSystem> particles = prototype ? prototype->getComponent<ParticleSystem>() : Ref<ParticleSystem>();
        if (!particles) throwMissing("ParticleSystem on template \"" + effect.name() + "\" (ActionParticle)");
        float duration = particles->duration;
        glm::vec3 at = AfterActionObject->transform().position();
        glm::quat facing = BeforeActionObject->transform().rotation();
        GameObject& copy = instantiateTemplate(effect, at, facing);
        copy.getComponent<ParticleSystem>()->removeAfter(duration);
    }
    if (BeforeActionObject) BeforeActionObject->setActive(false);
}

Routine CheckPointSystem::playcutscene() {
    routineHud().onhideControl();
    ingamecutscene->setActive(true);
    co_await waitSeconds(waittime);
    ingamecutscene->setActive(false);
    // The controls come back before the chain advances, while this checkpoint is certain to exist.
    routineHud().onshowcontrol();
    ActivateNextCheckPoint();
}

Routine CheckPointSystem::startdialogue() {
    routineHud().onhideControl();
    dialogueinput->setActive(true);
    LM->UseTimer = false;
    transform().child(0).gameObject().setActive(false);
    co_await waitSeconds(dialoguetime);
    // With usetimer set, the level timer stays stopped after the dialogue. With it clear, the
    // timer is switched on, whatever its state was before.
    if (!usetimer) LM->UseTimer = true;
    routineHud().onshowcontrol();
    ActivateNextCheckPoint();
    engine().destroy(*dialogueinput);
}

void CheckPointSystem::OnSetActiveObjects() {
    // Entries apply in list order, so an object listed twice ends in the state of its later entry.
    for (auto& entry : Objects) entry.object->setActive(entry.state);
    ActivateNextCheckPoint();
    routineHud().onshowcontrol();
}

Routine CheckPointSystem::onanimplay() {
    routineHud().onhideControl();
    co_await waitSeconds(timebeforeanim);
    if (!paraname.empty()) PlayerAnimator->setBool(paraname, val);
    // Plays on the layer the scene gives in layerno, not on kActionLayer as the objective tasks
    // do.
    PlayerAnimator->crossFadeInFixedTime(animationname, kCrossFadeSeconds, layerno);
    co_await waitSeconds(timeafteranim);
    if (!paraname.empty()) PlayerAnimator->setBool(paraname, val);
    ActivateNextCheckPoint();
    routineHud().onshowcontrol();
}

Routine CheckPointSystem::fade() {
    screenFader().fadeCover(1.0f);
    // Matches the 1.0 given to fadeCover, so the next checkpoint is switched on once the cover is
    // complete.
    co_await waitSeconds(1.0);
    screenFader().fadeReveal(1.0f);
    ActivateNextCheckPoint();
}

Routine CheckPointSystem::wait() {
    co_await waitSeconds(waittimeval);
    ActivateNextCheckPoint();
}

void CheckPointSystem::changescene() {
    engine().device().setOrientation(ScreenOrientation::Portrait);
    engine().scenes().load("select_map");
}

// ---------------------------------------------------------------- truant check

std::vector<std::string> CheckPointSystem::sceneWarnings() const {
    std::vector<std::string> warnings;
    // Adds the message when the condition holds. Nothing stops at the first finding, so one
    // checkpoint can yield several warnings.
    auto needs = [&](bool empty, const std::string& what) {
        if (empty) warnings.push_back(what);
    };
    needs(!transform().parent(),
          "a checkpoint needs a parent: the chain, whose children are its checkpoints in order; this one has none");
    switch (checkPointType) {
        case CheckPoint::Cutscene:
            needs(!ingamecutscene, "a Cutscene checkpoint shows \"ingamecutscene\", which is empty: set it");
            break;
        case CheckPoint::Dialogue:
            needs(!dialogueinput, "a Dialogue checkpoint shows \"dialogueinput\", which is empty: set it");
            needs(transform().childCount() == 0,
                  "a Dialogue checkpoint hides its first child (its visible part), and it has no child: add one");
            break;
        case CheckPoint::SetActive:
            for (size_t i = 0; i < Objects.size(); ++i)
                needs(!Objects[i].object, "entry " + std::to_string(i) +
                                              " of \"Objects\" names no object for the SetActive checkpoint: set it");
            break;
        case CheckPoint::animation:
            needs(animationname.empty(), "an animation checkpoint plays \"animationname\", which is empty: set it");
            break;
        case CheckPoint::sound:
            needs(!sound, "a sound checkpoint plays \"sound\", which is empty: set it");
            break;
        case CheckPoint::ObjectiveTask:
            needs(transform().childCount() == 0,
                  "an ObjectiveTask checkpoint removes its first child (its visible part), and it has no child: add "
                  "one");
            if (objectiveTaskType == ObjectiveTaskType::CallAFunction) {
                // An empty name also gives a null op, so the empty case is tested first to get its
                // own message.
                const OpInfo* op = funcionname.empty() ? nullptr : type().op(funcionname);
                if (funcionname.empty()) {
                    warnings.push_back("a CallAFunction task calls \"funcionname\", which is empty: name an operation");
                } else if (!op) {
                    std::vector<std::string> names;
                    for (auto& o : type().ops) names.push_back(o.name);
                    warnings.push_back("a CallAFunction task calls \"" + funcionname +
                                       "\", which is not an operation of CheckPointSystem" +
                                       closestName(funcionname, names));
                } else if (op->arg != ArgKind::None) {
                    warnings.push_back("a CallAFunction task calls \"" + funcionname +
                                       "\", which takes an argument: name an operation without one");
                } else if (funcionname == "PerformAction" || funcionname == "ObjectiveCompletion") {
                    warnings.push_back("a CallAFunction task calling \"" + funcionname +
                                       "\" comes back to itself, and the call is refused: name another operation");
                }
                // Leaves before the ObjectiveName check: a CallAFunction task advances the chain
                // itself and does not report through TaskOK.
                break;
            }
            needs(ObjectiveName.empty(), "an ObjectiveTask reports \"ObjectiveName\", which is empty: set it");
            // A None task completes at once and plays no animation, so an empty
            // ActionAnimationName is fine for it.
            if (objectiveTaskType == ObjectiveTaskType::None) break;
            needs(ActionAnimationName.empty(),
                  "a " + enumName(objectiveTaskType) + " task plays \"ActionAnimationName\", which is empty: set it");
            if (objectiveTaskType == ObjectiveTaskType::PickORPlace && ActionParticle)
                needs(!BeforeActionObject || !AfterActionObject,
                      "with \"ActionParticle\" set, a PickORPlace task places the effect at \"AfterActionObject\" "
                      "turned as \"BeforeActionObject\": set both");
            break;
        case CheckPoint::Simple:
        case CheckPoint::fader:
        case CheckPoint::waiting:
            break;
    }
    return warnings;
}

REGISTER_RECORD(SetActiveObjects) { FIELDS(object, state); }

REGISTER_COMPONENT(CheckPointSystem) {
    FIELDS(trigger, triggerType, checkPointType, AutoAction, ActionTriggerButton, LM, ObjectiveName, objectiveTaskType,
           PostionToCheckpoint, RotationToCheckpoint, BeforeActionObject, AfterActionObject, ActionDelay,
           ActionParticle, ActionAnimationName, PlayerAnimator, ObjectiveCompletionDelay, MapMarker, sound,
           ingamecutscene, waittime, dialogueinput, usetimer, dialoguetime, Objects, otherTrigger, funcionname, objects,
           layerno, animationname, timebeforeanim, timeafteranim, val, paraname, waittimeval, armed);
    // callOwnOperation and sceneWarnings search this list, so funcionname can name only an
    // operation that stands here.
    OPS(Triggered, PerformAction, ActivateNextCheckPoint, TaskOK, ObjectiveCompletion, playcutscene, startdialogue,
        OnSetActiveObjects, onanimplay, fade, wait, changescene);
    sceneCheck(&CheckPointSystem::sceneWarnings);
}

}  // namespace truant
