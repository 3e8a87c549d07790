// Getting into and out of the vehicle, beyond the playtests: bad scene data, the vehicle
// going away during the sit-in fade, the engine setting, and a tilted vehicle.
#include "levelcontrol/enter_exit_car.h"
#include "levelcontrol/enter_exit_player.h"
#include "levelcontrol/spine_scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"

namespace truant::testing {
namespace {

// Every test here calls loadWorld first, because the two references below are empty until it has
// filled them from the freshly loaded scene.
class EnterExitTest : public SpineTest {
protected:
    // The defaults leave the level whole, so loadWorld({}) is the ordinary case; a test switches
    // off just the part it wants gone.
    struct World {
        bool controller = true;
        bool sitInButton = true;
    };

    // The level's own vehicle and player, with a part of them taken away.
    void loadWorld(World w) {
        // The lambda holds its own copy of w and edits the level's JSON before the scene is built.
        // Removing the controller goes through the overrides, while the button's key stays in
        // place with a null value.
        Options o;
        o.variant = [w](nlohmann::json& v) {
            if (!w.controller) v["overrides"]["PlayerVehicle"]["removeComponents"] = {"VehicleController"};
            if (!w.sitInButton) fieldsOf(v, "GameManager", "HUD_PopupManager")["SitInCar"] = nullptr;
        };
        // The components are looked up after the load, since vehicle and player then belong to the
        // new scene. A test that loads twice gets fresh references each time.
        load(o);
        enterExitCar = Ref<EnterExitCar>(vehicle->getComponent<EnterExitCar>());
        enterExitPlayer = Ref<EnterExitPlayer>(player->getComponent<EnterExitPlayer>());
    }

    // Beside the vehicle (at the vehicle start, facing +z), looking at its left side.
    void standBesideTheVehicle() {
        // A yaw of 90 degrees turns the player from +z to +x, towards the vehicle from x = -6.5.
        // Two short frames then pass so that the new pose is in effect before a test presses a
        // key.
        player->transform().setPosition({-6.5f, 0, 8});
        player->transform().setEulerAngles({0, 90, 0});
        step(0.02);
        step(0.02);
    }

    Ref<EnterExitCar> enterExitCar;
    Ref<EnterExitPlayer> enterExitPlayer;
};

TEST_F(EnterExitTest, AVehicleWithoutAControllerStopsEachStepWithALine) {
    loadWorld({.controller = false});
    startPlaying();
    standBesideTheVehicle();
    // Cleared just before the key press, so that the lines found below come from the attempt to
    // get in and not from loading.
    log.clear();
    press(Key::F);
    step();
    EXPECT_TRUE(log.contains("VehicleController on or above \"PlayerVehicle\" (the vehicle to enter)")) << log.dump();
    EXPECT_TRUE(
        log.contains("Missing reference in EnterExitCar on \"PlayerVehicle\" (per frame): field carController "
                     "(VehicleController) is empty"))
        << log.dump();
    // The attempt ends before the player changes state or is hidden, so the level can still be
    // played on foot.
    EXPECT_EQ(lm().PlayerCurrentState, PlayerState::onFoot);
    EXPECT_TRUE(player->activeSelf());
}

TEST_F(EnterExitTest, WithoutTheSitInButtonOnlyTheKeyboardGetsIn) {
    loadWorld({.sitInButton = false});
    step();
    // One frame is enough for the missing button to be reported, and it is reported once. The test
    // does not clear the log afterwards, so the error count of 0 at the end also says that this
    // line does not count as an error.
    EXPECT_EQ(log.count("no button"), 1) << log.dump();
    startPlaying();
    standBesideTheVehicle();
    press(Key::F);
    step();
    EXPECT_EQ(lm().PlayerCurrentState, PlayerState::onRide);
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(EnterExitTest, TheVehicleGoneDuringTheSitInFadeGivesTheControlsBack) {
    loadWorld({});
    startPlaying();
    standBesideTheVehicle();
    ASSERT_TRUE(hud().SitInCar->gameObject().activeSelf());
    ASSERT_TRUE(hud().SitInCar->click());
    EXPECT_FALSE(hud().PlayerControls->enabled());
    // The click has already switched the player's controls off and the vehicle disappears before
    // the fade is over. The 1.1 s that follow carry the fade to its end, where the missing vehicle
    // is noticed and the controls must come back.
    engine.destroy(*vehicle);
    runFor(1.1);
    EXPECT_TRUE(log.contains("a vehicle to sit in")) << log.dump();
    EXPECT_TRUE(hud().PlayerControls->enabled());
    EXPECT_FALSE(hud().SitInCar->gameObject().activeSelf());
    EXPECT_EQ(lm().PlayerCurrentState, PlayerState::onFoot);
}

TEST_F(EnterExitTest, TheEngineRunsOnOnlyWhenTheSettingSaysSo) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        loadWorld({});
        // Set on the freshly loaded component, as each pass starts from a new level.
        enterExitCar->settings.keepEnginesRunning = keep;
        startPlaying();
        standBesideTheVehicle();
        press(Key::F);
        step();
        release(Key::F);
        VehicleController& controller = *enterExitCar->carController;
        // The engine runs one frame after the key press under either setting; the setting shows
        // only once the player is out again.
        EXPECT_TRUE(controller.engineRunning);
        runFor(1.1);
        // This way out is given 1.1 s before the checks, whereas the tests below call GetOut and
        // check its result at once.
        enterExitCar->GetOutofCar();
        runFor(1.1);
        EXPECT_TRUE(player->activeSelf());
        EXPECT_EQ(controller.engineRunning, keep);
        // Even an engine left running must not leave the vehicle drivable with nobody in it.
        EXPECT_FALSE(controller.canControl);
    }
}

TEST_F(EnterExitTest, OutOfATiltedVehicleThePlayerStandsUpright) {
    loadWorld({});
    startPlaying();
    standBesideTheVehicle();
    press(Key::F);
    step();
    release(Key::F);
    runFor(1.1);
    // Held tilted on its side and turned.
    vehicle->getComponent<Rigidbody>()->isKinematic = true;
    // The body is kinematic by now, so physics does not right the vehicle before the player gets
    // out.
    vehicle->transform().setEulerAngles({10, 135, 25});
    step();
    enterExitCar->GetOut();
    EXPECT_NEAR(glm::length(player->transform().position() - enterExitCar->getOutPosition->position()), 0.0f, 1e-4f);
    // Only the yaw is taken over from the exit point; pitch and roll must be 0 although the
    // vehicle is tilted about both axes.
    glm::vec3 e = player->transform().eulerAngles();
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    EXPECT_NEAR(e.y, enterExitCar->getOutPosition->eulerAngles().y, 1e-3f);
    EXPECT_EQ(player->transform().parent(), nullptr);
}

// A level's player lives under the level's root: out of the vehicle it is back there, and
// with that root gone it stands at the top of the scene.
TEST_F(EnterExitTest, OutOfTheVehicleThePlayerIsBackUnderTheObjectItCameFrom) {
    loadWorld({});
    startPlaying();
    for (bool rootRemoved : {false, true}) {
        SCOPED_TRACE(rootRemoved ? "its root removed meanwhile" : "its root still there");
        GameObject& level = make(rootRemoved ? "Gone Level" : "Level");
        player->transform().setParent(&level.transform());
        standBesideTheVehicle();
        press(Key::F);
        step();
        release(Key::F);
        runFor(1.1);
        // While riding, the player is a child of the vehicle and no longer of the level object, so
        // destroying that object in the second pass does not take the player with it.
        ASSERT_EQ(player->transform().parent(), &vehicle->transform());
        if (rootRemoved) {
            engine.destroy(level);
            step();
        }
        enterExitCar->GetOut();
        // Both passes use the same loaded vehicle, so the flag is put back by hand before the
        // player gets in again.
        enterExitCar->opened = false;
        EXPECT_EQ(player->transform().parent(), rootRemoved ? nullptr : &level.transform());
        EXPECT_TRUE(player->activeInHierarchy());
    }
}

}  // namespace
}  // namespace truant::testing
