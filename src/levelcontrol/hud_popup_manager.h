#pragma once
// The level's screen furniture: the in-play HUD with its two control sets, the popups,
// the timer and message texts, the objective list and the screen fader.
#include <list>
#include <string>

#include "platform/core/component.h"
#include "platform/scene/assets.h"
#include "platform/services/screen_fader.h"
#include "platform/ui/widgets.h"

namespace truant {

class AudioManager;
class Joystick;

class HUD_PopupManager : public Component {
public:
    Ref<Canvas> HUD;
    Ref<Canvas> VehicleCanvas;
    Ref<Canvas> PlayerControls;  // its fourth child's second child carries the joystick
    Ref<GameObject> Minimap;
    Ref<Text> ScoreText;
    Ref<Text> TimeText;  // its parent object is the timer panel
    Ref<Text> SpecialMessage;
    Ref<Button> PauseButton;
    Ref<Button> SitInCar;
    Ref<Button> GetOutOfCar;
    Ref<Button> ActionButton;
    Ref<Canvas> PopCanvas;
    Ref<GameObject> PausePopup;
    Ref<GameObject> LevelUpPopup;
    Ref<GameObject> LevelFailPopup;
    Ref<GameObject> RateUsPopup;
    Ref<Button> StartOKButton;
    Ref<Text> LevelDescptionT;
    Asset<TemplateAsset> faderPrefab;
    Ref<ScreenFader> fader;  // the fader in use, found or made when this first runs
    Ref<truant::AudioManager> AM;
    Ref<Dropdown> ObjectiveList;
    std::list<std::string> ml;
    Ref<Button> CutSceneSkip;

    void start() override;

    void onShowHUD();
    void onHideHUD();
    void onhideControl();
    void onshowcontrol();
    void setObjectiveList(const std::list<std::string>& l, int Val);
    void ShowMessage(std::string Message, float time);
    void ShowMessage(std::string Message);
    void HideMessage();

private:
    Joystick& joystick() const;
};

}  // namespace truant
