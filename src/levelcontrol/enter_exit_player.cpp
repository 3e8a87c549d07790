/*
 * Casts a ray ahead of the player each frame and turns a vehicle in reach into a sit-in button or,
 * on the key, a request to enter. Button, key and startSitIn all end in sendEnterRequest, which
 * sends "Act" to the vehicle; only the button goes through SitCar, with its fade and one-second
 * wait. hit2 holds the ray's result and links update to a later press.
 */
#include "levelcontrol/enter_exit_player.h"

#include "levelcontrol/enter_exit_car.h"
#include "levelcontrol/game_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "levelcontrol/own_level.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace truant {

void EnterExitPlayer::findGameManager() {
    // Sitin and startSitIn call this as well, so they do not depend on start having run; a manager
    // already set is kept.
    if (gameManager) return;
    GameObject* managers = engine().findWithTag("GameManager");
    if (!managers) throwMissing("an object tagged \"GameManager\" (the game manager)");
    gameManager = managers->getComponent<GameManager>();
}

void EnterExitPlayer::start() {
    findGameManager();
    if (!rootOfPlayer) rootOfPlayer = Ref<GameObject>(transform().root().gameObject());

    Ref<VehicleCamera> vehicleCamera = findInOwnLevel<VehicleCamera>(*this);
    if (!vehicleCamera) throwMissing("a VehicleCamera in the scene (the vehicle camera object)");
    // Off while the player walks; EnterExitCar::GetIn switches it on.
    vehicleCamera->gameObject().setActive(false);

    SitInCar = gameManager->hudPopupManager->SitInCar;
    if (SitInCar)
        SitInCar->onClick.addListener(this, &EnterExitPlayer::Sitin);
    else
        Log::info("no button");
}

void EnterExitPlayer::onEnable() {
    if (GameObject* camera = TPSCamera.get()) camera->setActive(true);
}

void EnterExitPlayer::onDisable() {
    if (GameObject* camera = TPSCamera.get()) camera->setActive(false);
}

void EnterExitPlayer::update() {
    glm::vec3 origin = transform().position();
    // With the player at height 0 and rayHeight 1, the ray starts at height 1 for TPS and at 0 for
    // FPS.
    if (playerType == PlayerType::TPS) origin.y += rayHeight;
    bool hit = PhysicsWorld::current().raycast(origin, transform().forward(), maxRayDistance, hit2);
    // The ray may meet a door or another part, so the component is looked for upwards from there.
    Ref<EnterExitCar> car =
        hit ? hit2.transform->gameObject().getComponentInParent<EnterExitCar>() : Ref<EnterExitCar>();
    Button* button = SitInCar.get();
    if (car) {
        if (button && !button->gameObject().activeSelf() && !car->isPlayerIn) button->gameObject().setActive(true);
        if (engine().input().keyDown(settings.enterExitKey)) sendEnterRequest(*hit2.transform);
    } else if (button && button->gameObject().activeSelf()) {
        button->gameObject().setActive(false);
    }
}

void EnterExitPlayer::sendEnterRequest(Transform& car) {
    Ref<VehicleController> controller = car.gameObject().getComponentInParent<VehicleController>();
    if (!controller)
        throwMissing("VehicleController on or above \"" + car.gameObject().path() + "\" (the vehicle to enter)");
    // The root goes along, so the whole player is seated and not just the object with this
    // component. Act uses the level manager's Player if the reference it gets is empty.
    engine().sendMessage(controller->gameObject(), "Act", OpArg(rootOfPlayer.id()));
}

void EnterExitPlayer::Sitin() {
    findGameManager();
    // The vehicle is passed on at the press, so rays cast during SitCar's wait do not change which
    // one is entered.
    startRoutine(SitCar(hit2.transform));
    Log::info(gameManager->gameObject().name());
}

void EnterExitPlayer::startSitIn(Ref<Transform> Mycar) {
    findGameManager();
    sendEnterRequest(*Mycar);
}

Routine EnterExitPlayer::SitCar(Ref<Transform> car) {
    HUD_PopupManager& hud = *gameManager->hudPopupManager;
    hud.fader->fadeCover(1.0f);
    hud.fader->fadeReveal(2.0f);
    hud.PlayerControls->setEnabled(false);
    co_await waitSeconds(1.0);
    // Checked again after the wait, because the vehicle can be destroyed in that second.
    if (!car || !car->gameObject().getComponentInParent<VehicleController>()) {
        // The vehicle went away during the fade: the player keeps walking.
        gameManager->hudPopupManager->PlayerControls->setEnabled(true);
        if (SitInCar) SitInCar->gameObject().setActive(false);
        throwMissing("a vehicle to sit in (the one the look-ahead ray hit is gone)");
    }
    sendEnterRequest(*car);
    SitInCar->gameObject().setActive(false);
}

REGISTER_COMPONENT(EnterExitPlayer) {
    FIELDS(settings, playerType, rootOfPlayer, maxRayDistance, rayHeight, TPSCamera, gameManager, SitInCar, showGui,
           hit2);
    OPS(Sitin, startSitIn, SitCar);
}

}  // namespace truant
