#pragma once
// Drives a vehicle: a Rigidbody on the same object (its chassis, mass about a tonne) on
// four ray-cast wheels. The object's origin is where the wheels touch the ground at rest,
// its forward (+Z) the way it drives. Throttle, brake and steering come from the keyboard
// (W/S or the arrows, A/D, space for the brake) and the vehicle canvas's pedals, only while
// it may be driven (`canControl`); the engine must run for the throttle to pull. Not
// driven, it holds its brakes.
#include <array>

#include "platform/core/component.h"

namespace truant {

class Rigidbody;

class VehicleController : public Component {
public:
    bool canControl = false;  // may be driven
    bool engineRunning = false;
    float maxEngineForce = 4000.0f;    // newtons, shared by the rear wheels
    float maxBrakeForce = 4000.0f;     // newtons a wheel
    float rollingResistance = 200.0f;  // newtons a wheel with neither throttle nor brake
    float maxSteerAngle = 30.0f;       // degrees
    float steerSpeed = 120.0f;         // degrees per second
    float wheelBase = 2.6f;            // front to rear axle
    float trackWidth = 1.6f;           // left to right wheel
    float wheelRadius = 0.35f;
    float suspensionRestLength = 0.3f;
    float suspensionStiffness = 20.0f;
    float suspensionCompression = 4.4f;
    float suspensionDamping = 2.3f;
    float frictionSlip = 2.5f;  // grip: how hard the tyres hold before they slide
    float rollInfluence = 0.1f;
    // Wheel models turned and placed with the wheels; each may be left out.
    Ref<Transform> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
    // At run time: the controls of the last step, -1..1 (brake 0..1).
    float throttle = 0.0f;
    float brake = 0.0f;
    float steer = 0.0f;
    float steerAngle = 0.0f;  // degrees, positive to the right

    void StartEngine();
    void StopEngine();
    // The speed of its rigid body, in metres per second.
    float speed() const;
    // Along its forward direction (negative when reversing).
    float forwardSpeed() const;

    void fixedUpdate() override;
    void lateUpdate() override;

private:
    Rigidbody& body() const;
    void readControls();
};

}  // namespace truant
