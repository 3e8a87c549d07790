/*
 * Shows, hides and fills the HUD of a level. Which controls come back after a hide depends on the
 * player state, read through the GameManager on the same object: the walking controls on foot, the
 * vehicle canvas when riding. start hides everything and makes sure there is a screen fader, which
 * the classes for entering and leaving vehicles use for their fades.
 */
#include "levelcontrol/hud_popup_manager.h"

#include <vector>

#include "levelcontrol/audio_manager.h"
#include "levelcontrol/game_manager.h"
#include "levelcontrol/level_manager.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/joystick.h"

namespace truant {

namespace {
// The level's current player state, through the game manager on this object.
PlayerState currentPlayerState(const HUD_PopupManager& hud) {
    // The level manager writes itself into the game manager at start-up, so onShowHUD and
    // onshowcontrol must not be called before that.
    Ref<GameManager> gm = hud.getComponent<GameManager>();
    if (!gm) throwMissing("GameManager on the HUD's object \"" + hud.gameObject().name() + "\"");
    return gm->levelManager->PlayerCurrentState;
}
}  // namespace

void HUD_PopupManager::start() {
    // The HUD stays hidden until something calls onShowHUD, as GameManager::StartOK does.
    onHideHUD();
    // A fader already in the scene is used as it is; faderPrefab is needed only when there is
    // none.
    fader = engine().findObjectOfType<ScreenFader>();
    if (!fader) {
        TemplateAsset& tmpl = faderPrefab.require();
        GameObject& copy = instantiateTemplate(tmpl);
        fader = copy.getComponentInChildren<ScreenFader>(true);
        if (!fader) throwMissing("ScreenFader on the copy of faderPrefab \"" + tmpl.name() + "\"");
    }
    fader->fadeReveal(1.0f);
}

void HUD_PopupManager::onShowHUD() {
    HUD->setEnabled(true);
    switch (currentPlayerState(*this)) {
        case PlayerState::onFoot:
            PlayerControls->setEnabled(true);
            break;
        case PlayerState::onRide:
            VehicleCanvas->setEnabled(true);
            break;
    }
}

void HUD_PopupManager::onHideHUD() {
    HUD->setEnabled(false);
    VehicleCanvas->setEnabled(false);
    PlayerControls->setEnabled(false);
}

Joystick& HUD_PopupManager::joystick() const {
    // Children are counted from 0 and found by position alone, so reordering them under
    // PlayerControls breaks this lookup.
    GameObject& holder = PlayerControls->transform().child(3).child(1).gameObject();
    Ref<Joystick> stick = holder.getComponent<Joystick>();
    if (!stick) throwMissing("Joystick on \"" + holder.path() + "\" (PlayerControls' fourth child, second child)");
    return *stick;
}

void HUD_PopupManager::onhideControl() {
    PauseButton->gameObject().setActive(false);
    PlayerControls->setEnabled(false);
    Joystick& stick = joystick();
    // The on-foot case of onshowcontrol sets this back to false.
    stick.domove = true;
    stick.abc();
    PlayerControls->setEnabled(false);
    VehicleCanvas->setEnabled(false);
    engine().input().setTouchToPointer(true);
}

void HUD_PopupManager::onshowcontrol() {
    switch (currentPlayerState(*this)) {
        case PlayerState::onFoot:
            PauseButton->gameObject().setActive(true);
            PlayerControls->setEnabled(true);
            engine().input().setTouchToPointer(true);
            joystick().domove = false;
            PlayerControls->gameObject().setActive(true);
            break;
        case PlayerState::onRide:
            VehicleCanvas->setEnabled(true);
            break;
    }
}

void HUD_PopupManager::setObjectiveList(const std::list<std::string>& l, int Val) {
    Dropdown& list = *ObjectiveList;
    // Emptied first, so a second call replaces the objectives instead of adding to them.
    list.clearOptions();
    list.addOptions(std::vector<std::string>(l.begin(), l.end()));
    list.setValue(Val);  // the dropdown keeps it within the entries
}

void HUD_PopupManager::ShowMessage(std::string Message, float time) {
    SpecialMessage->text = std::move(Message);
    SpecialMessage->gameObject().setActive(true);
    // HideMessage is named by a string here, so a rename has to change this line too.
    invoke("HideMessage", time);
}

// Swaps the text only: a hidden label stays hidden, and no removal is timed.
void HUD_PopupManager::ShowMessage(std::string Message) { SpecialMessage->text = std::move(Message); }

// The text itself stays in the label; only its object is switched off.
void HUD_PopupManager::HideMessage() { SpecialMessage->gameObject().setActive(false); }

REGISTER_COMPONENT(HUD_PopupManager) {
    FIELDS(HUD, VehicleCanvas, PlayerControls, Minimap, ScoreText, TimeText, SpecialMessage, PauseButton, SitInCar,
           GetOutOfCar, ActionButton, PopCanvas, PausePopup, LevelUpPopup, LevelFailPopup, RateUsPopup, StartOKButton,
           LevelDescptionT, faderPrefab, fader, AM, ObjectiveList, ml, CutSceneSkip);
    OPS(onShowHUD, onHideHUD, onhideControl, onshowcontrol, setObjectiveList);
    // The text alone first: a button bound to ShowMessage with one argument gets that one.
    op("ShowMessage", static_cast<void (HUD_PopupManager::*)(std::string)>(&HUD_PopupManager::ShowMessage));
    // The cast picks one of the two overloads, since the bare name would be ambiguous.
    op("ShowMessage", static_cast<void (HUD_PopupManager::*)(std::string, float)>(&HUD_PopupManager::ShowMessage));
    OPS(HideMessage);
}

}  // namespace truant
