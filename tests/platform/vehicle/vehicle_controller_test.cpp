// The vehicle model: it accelerates, brakes, steers and comes to rest, only when it may be
// driven and its engine runs.
#include "platform/vehicle/vehicle_controller.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/dashboard.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_pedal.h"
#include "support/harness.h"

namespace truant {
namespace {

// Gives each test a car already resting on flat ground. The tests press keys or pedals, run frames
// for a stretch of time, then read the result from the controller and the car's transform.
class VehicleTest : public testing::EngineTest {
protected:
    VehicleTest() {
        GameObject& ground = make("Ground");
        // The box is 1 high, so with its centre at -0.5 its top face lies at y = 0, the height the
        // car is later expected to rest at.
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().size = {400, 1, 400};
        GameObject& car = make("Car");
        auto& box = car.addComponent<BoxCollider>();
        // The body spans y = 0.4 to 1.4 (0.9 plus or minus half of 1.0), so it clears the ground
        // while the car's origin is at 0.
        box.center = {0, 0.9f, 0};
        box.size = {1.8f, 1.0f, 4.2f};
        rb = &car.addComponent<Rigidbody>();
        rb->mass = 1000.0f;
        vehicle = &car.addComponent<VehicleController>();
        // Lets the car settle, because test bodies read its position and speed at once.
        runFor(1.0);
    }
    Transform& car() { return vehicle->transform(); }
    void drive() {
        vehicle->canControl = true;
        vehicle->StartEngine();
    }

    Rigidbody* rb;
    VehicleController* vehicle;
};

TEST_F(VehicleTest, StandsOnItsWheelsAndHoldsStillWhenNotDriven) {
    EXPECT_NEAR(car().position().y, 0.0f, 0.02f);
    EXPECT_LT(vehicle->speed(), 0.01f);
    // Not driven: the throttle does nothing, the brakes hold.
    press(Key::W);
    runFor(1.0);
    EXPECT_LT(vehicle->speed(), 0.01f);
    vehicle->canControl = true;  // may be driven, but the engine is off
    runFor(1.0);
    EXPECT_LT(vehicle->speed(), 0.05f);
    // The key did reach the controller, so the car stands still for want of a running engine, not
    // for want of input.
    EXPECT_FLOAT_EQ(vehicle->throttle, 1.0f);
}

TEST_F(VehicleTest, AcceleratesBrakesAndComesToRest) {
    drive();
    press(Key::W);
    runFor(3.0);
    float fast = vehicle->forwardSpeed();
    EXPECT_GT(fast, 8.0f);
    EXPECT_GT(car().position().z, 10.0f);
    EXPECT_NEAR(car().position().x, 0.0f, 0.2f);
    release(Key::W);
    press(Key::Space);
    runFor(1.0);
    // Relies on the earlier check that fast is above 8: from 12, the car must be below 4 after one
    // second.
    EXPECT_LT(vehicle->speed(), fast - 8.0f);
    release(Key::Space);
    runFor(6.0);  // rolling resistance brings it to rest
    EXPECT_LT(vehicle->speed(), 0.1f);

    // Back pressed while rolling forward brakes; from rest it reverses.
    press(Key::S);
    runFor(2.0);
    EXPECT_LT(vehicle->forwardSpeed(), -2.0f);
}

TEST_F(VehicleTest, SteersTowardTheKeyAndThePedals) {
    drive();
    press(Key::W);
    press(Key::D);
    runFor(3.0);
    EXPECT_GT(car().position().x, 2.0f);  // to its right
    EXPECT_GT(car().eulerAngles().y, 20.0f);
    EXPECT_NEAR(vehicle->steerAngle, 30.0f, 1e-3f);
    // With the keys released, the pedal alone steers, and a negative steer means left.
    release(Key::D);
    release(Key::W);

    // The on-screen pedals, only while their canvas is on.
    GameObject& canvas = make("VehicleCanvas");
    auto& c = canvas.addComponent<Canvas>();
    GameObject& pedalObject = make("Left", &canvas);
    auto& left = pedalObject.addComponent<VehiclePedal>();
    left.control = PedalControl::left;
    left.press();
    step();
    step(0.02);
    EXPECT_LT(vehicle->steer, 0.0f);
    // The pedal is still pressed here, so steer can return to 0 only because its canvas is off.
    c.setEnabled(false);
    step(0.02);
    EXPECT_EQ(vehicle->steer, 0.0f);
}

TEST_F(VehicleTest, CameraAndDashboardFollowTheVehicle) {
    GameObject& rig = make("VehicleCamera");
    auto& camera = rig.addComponent<VehicleCamera>();
    camera.target = Ref<VehicleController>(vehicle);
    // Without smoothing, the camera can be compared with the car's current position.
    camera.smoothing = 0.0f;
    GameObject& dash = make("Dashboard");
    auto& board = dash.addComponent<Dashboard>();
    auto& text = make("Speed", &dash).addComponent<Text>();
    board.speedText = Ref<Text>(text);
    board.vehicle = Ref<VehicleController>(vehicle);
    drive();
    press(Key::W);
    runFor(2.0);
    // The offset runs along world z, which holds only because the car was never steered: at z = 20
    // the camera belongs near 13.5.
    glm::vec3 behind = car().position() - glm::vec3(0, 0, 6.5f) + glm::vec3(0, 2.5f, 0);
    EXPECT_NEAR(glm::length(rig.transform().position() - behind), 0.0f, 0.3f);
    EXPECT_GT(rig.transform().forward().z, 0.9f);
    // Metres per second to km/h: 10 becomes 36.
    EXPECT_NEAR(board.speedKmh, vehicle->speed() * 3.6f, 1.0f);
    EXPECT_EQ(text.text, std::to_string(static_cast<int>(std::lround(board.speedKmh))));
    camera.setMode(VehicleCameraMode::TOP);
    step();
    EXPECT_NEAR(rig.transform().position().y, car().position().y + 18.0f, 1e-3f);
}

}  // namespace
}  // namespace truant
