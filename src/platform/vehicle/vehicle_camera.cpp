/*
 * Places the camera for its target vehicle in each late update. The seat and top views snap to
 * their pose, while third person eases towards a point behind the vehicle. Without a target or
 * elapsed time the camera stays where it is.
 */
#include "platform/vehicle/vehicle_camera.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_controller.h"

namespace truant {

void VehicleCamera::lateUpdate() {
    VehicleController* vehicle = target.get();
    float dt = engine().deltaTime();
    if (!vehicle || dt <= 0.0f) return;
    Transform& car = vehicle->transform();
    glm::vec3 origin = car.position();
    glm::vec3 ahead = car.forward();
    ahead.y = 0.0f;
    // A vehicle pointing straight up or down has no level heading, and normalising a zero vector
    // would give NaN.
    ahead = glm::length(ahead) < 1e-4f ? glm::vec3(0, 0, 1) : glm::normalize(ahead);
    Transform& t = transform();
    switch (cameraMode) {
        case VehicleCameraMode::FPS:
            // In the seat: fixed to the vehicle, looking where it drives.
            t.setPositionAndRotation(origin + car.up() * seatHeight, car.rotation());
            return;
        case VehicleCameraMode::TOP:
            t.setPosition(origin + glm::vec3(0.0f, topHeight, 0.0f));
            t.lookAt(origin, ahead);
            return;
        case VehicleCameraMode::TPS: {
            glm::vec3 wanted = origin - ahead * distance + glm::vec3(0.0f, height, 0.0f);
            // Exponential easing does not depend on frame rate: at smoothing 5, one 0.1 s frame
            // closes about 39% of a fixed gap, as do two of 0.05 s.
            float blend = smoothing > 0.0f ? 1.0f - std::exp(-smoothing * dt) : 1.0f;
            t.setPosition(glm::mix(t.position(), wanted, blend));
            glm::vec3 look = origin + glm::vec3(0.0f, 1.0f, 0.0f);
            if (glm::length(look - t.position()) > 1e-4f) t.lookAt(look);
            return;
        }
    }
}

REGISTER_COMPONENT(VehicleCamera) {
    FIELDS(target, cameraMode, distance, height, seatHeight, topHeight, smoothing);
    OPS(setMode);
}

}  // namespace truant
