/*
 * Turns keyboard and pedal input into engine force, brake force and a steering angle for the
 * ray-cast vehicle on the object's Rigidbody. A fixed update reads the controls first, because the
 * steering and the forces are worked out from them, then hands the vehicle one drive command for
 * the step. The late update copies the resulting wheel poses onto the wheel models. The control
 * fields keep the last step's values, and the engine flag gates only the pull, so steering and
 * brakes work with the engine off.
 */
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/raycast_vehicle.h"
#include "platform/vehicle/vehicle_pedal.h"

namespace truant {

namespace {
// Pressing back while rolling forward faster than this brakes instead of reversing.
constexpr float kReverseBelow = 1.0f;

float held(const Input& in, Key a, Key b) { return in.key(a) || in.key(b) ? 1.0f : 0.0f; }
}  // namespace

Rigidbody& VehicleController::body() const {
    Ref<Rigidbody> rb = getComponent<Rigidbody>();
    if (!rb) throwMissing("Rigidbody on \"" + gameObject().path() + "\" (the vehicle's chassis)");
    return *rb;
}

float VehicleController::speed() const { return body().speed(); }

float VehicleController::forwardSpeed() const { return glm::dot(body().velocity, transform().forward()); }

void VehicleController::StartEngine() { engineRunning = true; }
void VehicleController::StopEngine() { engineRunning = false; }

void VehicleController::readControls() {
    // The controls start from zero at each step, so a key let go stops counting at once.
    throttle = brake = steer = 0.0f;
    if (!canControl) {
        brake = 1.0f;  // parked
        return;
    }
    const Input& in = engine().input();
    throttle = held(in, Key::W, Key::Up) - held(in, Key::S, Key::Down);
    // The pedal replaces the keys' sum, so it wins even over a held S.
    if (VehiclePedal::anyHeld(PedalControl::throttle)) throttle = 1.0f;
    steer = held(in, Key::D, Key::Right) - held(in, Key::A, Key::Left);
    steer += (VehiclePedal::anyHeld(PedalControl::right) ? 1.0f : 0.0f) -
             (VehiclePedal::anyHeld(PedalControl::left) ? 1.0f : 0.0f);
    // D and the right pedal together add up to 2, which would steer past maxSteerAngle.
    steer = std::clamp(steer, -1.0f, 1.0f);
    if (in.key(Key::Space) || VehiclePedal::anyHeld(PedalControl::brake)) brake = 1.0f;
    // At 5 m/s forward, S turns throttle -1 into brake 1; at 0.5 m/s the throttle stays -1 and the
    // vehicle backs up.
    if (throttle < 0.0f && forwardSpeed() > kReverseBelow) {
        brake = std::max(brake, -throttle);
        throttle = 0.0f;
    }
    if (brake > 0.0f) throttle = 0.0f;
}

void VehicleController::fixedUpdate() {
    Rigidbody& rb = body();
    const float dt = static_cast<float>(engine().clock().fixedDeltaTime);
    readControls();

    float goal = steer * maxSteerAngle;
    float most = steerSpeed * dt;
    // At 120 degrees per second a step of 0.02 s turns at most 2.4 degrees, so reaching 30 from
    // straight ahead takes 13 steps.
    steerAngle += std::clamp(goal - steerAngle, -most, most);

    VehicleSetup setup{
        wheelBase,         trackWidth,   wheelRadius,  suspensionRestLength, suspensionStiffness, suspensionCompression,
        suspensionDamping, frictionSlip, rollInfluence};
    RaycastVehicle* vehicle = RaycastVehicle::on(rb, setup);
    if (!vehicle) return;  // in the world from its first step on
    VehicleDrive drive;
    float pull = engineRunning ? throttle * maxEngineForce : 0.0f;
    // Wheels go front left, front right, rear left, rear right; a pull of 4000 gives each rear
    // wheel 2000.
    drive.engineForce = {0.0f, 0.0f, pull * 0.5f, pull * 0.5f};
    // Braking replaces rolling resistance rather than adding to it. Resistance also applies with W
    // held while the engine is off, since the pull is then 0.
    float hold = brake > 0.0f ? brake * maxBrakeForce : (pull == 0.0f ? rollingResistance : 0.0f);
    drive.brakeForce.fill(hold);
    drive.steering = glm::radians(steerAngle);
    vehicle->drive(drive, dt);
}

void VehicleController::lateUpdate() {
    Ref<Rigidbody> rb = getComponent<Rigidbody>();
    RaycastVehicle* vehicle = rb ? RaycastVehicle::find(*rb) : nullptr;
    if (!vehicle) return;
    std::array<Transform*, 4> models = {frontLeftWheel.get(), frontRightWheel.get(), rearLeftWheel.get(),
                                        rearRightWheel.get()};
    for (int i = 0; i < 4; ++i) {
        Transform* model = models[static_cast<size_t>(i)];
        if (!model) continue;
        WheelPose pose = vehicle->wheel(i);
        model->setPositionAndRotation(pose.position, pose.rotation);
    }
}

REGISTER_COMPONENT(VehicleController) {
    FIELDS(canControl, engineRunning, maxEngineForce, maxBrakeForce, rollingResistance, maxSteerAngle, steerSpeed,
           wheelBase, trackWidth, wheelRadius, suspensionRestLength, suspensionStiffness, suspensionCompression,
           suspensionDamping, frictionSlip, rollInfluence, frontLeftWheel, frontRightWheel, rearLeftWheel,
           rearRightWheel, throttle, brake, steer, steerAngle);
    OPS(StartEngine, StopEngine);
}

}  // namespace truant
