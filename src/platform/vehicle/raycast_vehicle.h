#pragma once
// The vehicle model behind VehicleController: Bullet's ray-cast vehicle on a body of the
// physics world, with four wheels. It lives on the body and leaves the world with it.
#include <array>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace truant {

class Rigidbody;

struct VehicleSetup {
    float wheelBase, trackWidth, wheelRadius;
    float suspensionRestLength, suspensionStiffness, suspensionCompression, suspensionDamping;
    float frictionSlip, rollInfluence;
    bool operator==(const VehicleSetup&) const = default;
};

// Wheels in the order front left, front right, rear left, rear right.
struct VehicleDrive {
    std::array<float, 4> engineForce{};  // newtons
    std::array<float, 4> brakeForce{};   // newtons
    float steering = 0.0f;               // radians, front wheels, positive to the right
};

struct WheelPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool onGround = false;
};

class RaycastVehicle {
public:
    // The vehicle on `body` with this set-up, made (or made again) as needed; null while
    // the body is not yet in the physics world (until its first step).
    static RaycastVehicle* on(Rigidbody& body, const VehicleSetup& setup);
    // The one already on `body`, if any.
    static RaycastVehicle* find(Rigidbody& body);

    virtual ~RaycastVehicle() = default;
    virtual void drive(const VehicleDrive& drive, float step) = 0;
    virtual WheelPose wheel(int index) = 0;
};

}  // namespace truant
