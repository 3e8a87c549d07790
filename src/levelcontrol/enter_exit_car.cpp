/*
 * Moves the player between walking and driving one vehicle. Act seats the player through GetIn;
 * the HUD button runs GetOutofCar, which switches the player state and the HUD at once and leaves
 * the move itself to GetOut a second later, while the keyboard calls GetOut directly. Two flags
 * guard the order: `opened` marks the vehicle as taken, and `temp` blocks the way out for the
 * first waitTime seconds after getting in.
 */
#include "levelcontrol/enter_exit_car.h"

#include "levelcontrol/game_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "levelcontrol/level_manager.h"
#include "levelcontrol/own_level.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/minimap.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/dashboard.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace truant {

namespace {

Minimap& minimapOf(HUD_PopupManager& hud) {
    GameObject& holder = *hud.Minimap;
    Ref<Minimap> minimap = holder.getComponent<Minimap>();
    if (!minimap) throwMissing("Minimap on \"" + holder.name() + "\"");
    return *minimap;
}

Camera& firstCameraUnder(GameObject& rig, const char* field) {
    Ref<Camera> camera = rig.getComponentInChildren<Camera>(true);
    if (!camera) throwMissing(std::string("Camera on or under \"") + rig.name() + "\" (" + field + ")");
    return *camera;
}

}  // namespace

LevelManager& EnterExitCar::levelManager() const { return *gameManager->levelManager; }
HUD_PopupManager& EnterExitCar::hud() const { return *gameManager->hudPopupManager; }
float EnterExitCar::speed() const { return carController->speed(); }

void EnterExitCar::awake() {
    carController = getComponent<VehicleController>();
    if (Ref<VehicleCamera> camera = findInOwnLevel<VehicleCamera>(*this))
        carCamera = Ref<GameObject>(camera->gameObject());

    // The HUD manager is expected on the same tagged object as the game manager, so one lookup
    // serves both.
    GameObject* managers = engine().findWithTag("GameManager");
    if (!managers) throwMissing("an object tagged \"GameManager\" (the game manager)");
    gameManager = managers->getComponent<GameManager>();
    Ref<HUD_PopupManager> hudOfManagers = managers->getComponent<HUD_PopupManager>();
    if (!hudOfManagers) throwMissing("HUD_PopupManager on \"" + managers->name() + "\"");
    GetOutCar = hudOfManagers->GetOutOfCar;
    if (GetOutCar) GetOutCar->onClick.addListener(this, &EnterExitCar::GetOutofCar);

    if (Ref<Dashboard> board = findInOwnLevel<Dashboard>(*this)) dashboard = Ref<GameObject>(board->gameObject());

    // With no spot set in the scene, one is made 1.5 units along the vehicle's negative local x
    // axis. As a child of the vehicle it moves along, so the player gets out beside it wherever it
    // stops.
    if (!getOutPosition) {
        GameObject& spot = engine().createObject("Get Out Position", &transform());
        spot.transform().setLocalPosition({-1.5f, 0.0f, 0.0f});
        spot.transform().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        getOutPosition = Ref<Transform>(spot.transform());
    }
}

void EnterExitCar::start() {
    if (dashboard) startRoutine(hideDashboardAtEndOfFrame());
}

Routine EnterExitCar::hideDashboardAtEndOfFrame() {
    co_await waitEndOfFrame();
    // Not when a vehicle start has seated the player in this first frame already: that
    // vehicle's dashboard stays up.
    Ref<Dashboard> board = dashboard->getComponent<Dashboard>();
    if (board && board->vehicle) co_return;
    dashboard->setActive(false);
}

void EnterExitCar::update() {
    // The key allows a little more motion than the button does: at speed 0.3 it works, while
    // GetOutofCar, which wants less than 0.1, refuses.
    if (engine().input().keyDown(settings.enterExitKey) && opened && !temp && speed() < 0.5f) {
        // From the keyboard: neither the player state nor the HUD change, and no objective.
        GetOut();
        temp = false;
        opened = false;
    }
    GetOutCar->gameObject().setActive(speed() < 0.1f && opened);
    // Repeated every frame, so control handed to an empty vehicle from elsewhere does not last.
    if (!isPlayerIn) carController->canControl = false;
}

// An empty reference stands for the level manager's Player. A call while the vehicle is taken
// seats nobody. EnterExitPlayer also reads an enterExitKey to get in, so without the waitTime
// pause the press that seats the player could count as the press to get out.
Routine EnterExitCar::Act(Ref<GameObject> fpsplayer) {
    player = fpsplayer;
    if (!player) player = levelManager().Player;
    if (!opened && !temp) {
        GetIn();
        temp = true;
        opened = true;
        co_await waitSeconds(waitTime);
        temp = false;
    }
}

void EnterExitCar::GetIn() {
    isPlayerIn = true;

    GameObject& camera = *carCamera;
    Ref<VehicleCamera> follow = camera.getComponent<VehicleCamera>();
    if (!follow) throwMissing("VehicleCamera on \"" + camera.name() + "\" (carCamera)");
    follow->target = carController;
    camera.setActive(true);

    LevelManager& lm = levelManager();
    lm.SetPlayerState(PlayerState::onRide);
    if (follow) follow->setMode(VehicleCameraMode::TPS);

    transform().child(0).gameObject().setActive(false);

    GameObject& rider = *player;
    // Read before setParent below; afterwards the parent would be the vehicle itself, and GetOut
    // would put the player back under it.
    playerParent_ = Ref<Transform>(rider.transform().parent());
    rider.transform().setParent(&transform(), false);
    rider.transform().setLocalPosition(glm::vec3(0.0f));
    rider.transform().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    rider.setActive(false);

    carController->canControl = true;
    Driver->setActive(true);

    HUD_PopupManager& h = hud();
    h.VehicleCanvas->setEnabled(true);

    Minimap& minimap = minimapOf(h);
    Camera& seen = firstCameraUnder(*lm.VehiclesCamera, "VehiclesCamera");
    // The map now follows the vehicles' camera; GetOutofCar points it back at the player's camera
    // rig.
    minimap.referenceCamera = Ref<Camera>(seen);
    minimap.referenceTransform = Ref<Transform>(seen.transform());

    lm.TaskCompleted(sitInObjectiveName);

    if (dashboard) {
        dashboard->setActive(true);
        Ref<Dashboard> board = dashboard->getComponent<Dashboard>();
        if (!board) throwMissing("Dashboard on \"" + dashboard->name() + "\"");
        // This also tells hideDashboardAtEndOfFrame that the dashboard is in use, should both
        // happen in the first frame.
        board->vehicle = carController;
    }

    // The engine may still be running from an earlier ride, since GetOut leaves it on under
    // keepEnginesRunning.
    if (!carController->engineRunning) engine().sendMessage(gameObject(), "StartEngine");
    engine().device().setCursorLock(CursorLockMode::None);
}

void EnterExitCar::GetOutofCar() {
    // A press does nothing when the vehicle is not taken, during the pause after getting in, or at
    // a speed of 0.1 or more.
    if (!opened || temp || speed() >= 0.1f) return;
    transform().child(0).gameObject().setActive(true);
    HUD_PopupManager& h = hud();
    h.fader->fadeCover(1.0f);
    LevelManager& lm = levelManager();
    lm.SetPlayerState(PlayerState::onFoot);
    h.VehicleCanvas->setEnabled(false);

    Minimap& minimap = minimapOf(h);
    GameObject& rig = *lm.PlayerCamera;
    minimap.referenceCamera = Ref<Camera>(firstCameraUnder(rig, "PlayerCamera"));
    minimap.referenceTransform = Ref<Transform>(rig.transform());

    h.fader->fadeReveal(2.0f);
    // The player is moved a second after the fade is asked for, not in plain view at the press.
    // The operation is named by a string, which a rename of GetOut would not reach.
    invoke("GetOut", 1.0);
    temp = false;
    // Cleared now rather than in GetOut, so neither a second press nor the key can start another
    // exit during that second.
    opened = false;
    h.PlayerControls->setEnabled(true);
    lm.TaskCompleted(GetOutObjectiveName);
}

void EnterExitCar::GetOut() {
    isPlayerIn = false;

    Transform& body = player->transform();
    Transform& spot = *getOutPosition;
    // The parent comes first and the world pose after it, so the change of parent cannot shift
    // where the player ends up.
    body.setParent(playerParent_.get());
    // On a slope the spot tilts with the vehicle: a rotation with angles (10, 90, 5) is reduced to
    // (0, 90, 0) by the step after this.
    body.setPositionAndRotation(spot.position(), spot.rotation());
    // Upright, facing the way the spot faces about the vertical.
    body.setEulerAngles({0.0f, body.eulerAngles().y, 0.0f});

    Driver->setActive(false);
    carCamera->setActive(false);
    player->setActive(true);

    carController->canControl = false;
    if (!settings.keepEnginesRunning) carController->StopEngine();
    if (dashboard) dashboard->setActive(false);
}

REGISTER_COMPONENT(EnterExitCar) {
    FIELDS(settings, carController, carCamera, player, dashboard, getOutPosition, Driver, gameManager, GetOutCar,
           isPlayerIn, opened, waitTime, temp, sitInObjectiveName, GetOutObjectiveName);
    OPS(Act, GetIn, GetOutofCar, GetOut);
}

}  // namespace truant
