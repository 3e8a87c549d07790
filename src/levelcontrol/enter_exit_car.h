#pragma once
// On each vehicle the player can enter: seats the player (parented to the vehicle and
// hidden, the driver model shown, the vehicle camera on), switches the level to riding and
// the HUD to the vehicle controls, and reports the sit-in objective; the HUD's get-out
// button, only while the vehicle stands still, does the reverse.
#include <string>

#include "platform/core/component.h"
#include "platform/time/routine.h"
#include "platform/vehicle/vehicle_settings.h"

namespace truant {

class Button;
class GameManager;
class HUD_PopupManager;
class LevelManager;
class VehicleController;

class EnterExitCar : public Component {
public:
    VehicleSettings settings;
    Ref<VehicleController> carController;
    Ref<GameObject> carCamera;
    Ref<GameObject> player;
    Ref<GameObject> dashboard;
    Ref<Transform> getOutPosition;
    Ref<GameObject> Driver;
    Ref<GameManager> gameManager;
    Ref<Button> GetOutCar;
    bool isPlayerIn = false;
    bool opened = false;
    float waitTime = 1.0f;
    bool temp = false;
    std::string sitInObjectiveName = "SitInCar";
    std::string GetOutObjectiveName = "GetOutofCar";

    void awake() override;
    void start() override;
    void update() override;

    Routine Act(Ref<GameObject> fpsplayer);
    void GetIn();
    void GetOutofCar();
    void GetOut();

private:
    // Where the player belonged before getting in (its level's root, say): getting out puts
    // it back there instead of at the top of the scene.
    Ref<Transform> playerParent_;

    float speed() const;
    LevelManager& levelManager() const;
    HUD_PopupManager& hud() const;
    Routine hideDashboardAtEndOfFrame();
};

}  // namespace truant
