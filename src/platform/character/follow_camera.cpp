/*
 * Places a camera rig from its target's pose, easing there in lateUpdate or jumping there in snap,
 * both through follow.
 */
#include "platform/character/follow_camera.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void FollowCamera::lateUpdate() {
    float dt = engine().deltaTime();
    if (dt <= 0.0f) return;
    // The exponential keeps the catch-up independent of frame rate: at smoothing 6, one frame of
    // 0.1 s closes about 45 percent of the gap, and so do two of 0.05 s.
    follow(smoothing > 0.0f ? 1.0f - std::exp(-smoothing * dt) : 1.0f);
}

void FollowCamera::snap() { follow(1.0f); }

void FollowCamera::follow(float blend) {
    Transform& goal = *target;
    glm::vec3 behind = -goal.forward();
    behind.y = 0.0f;
    // A target facing straight up or down has no ground direction to normalize.
    if (glm::length(behind) < 1e-4f) behind = {0, 0, -1};
    behind = glm::normalize(behind);
    glm::vec3 feet = goal.position();
    glm::vec3 wanted = feet + behind * distance + glm::vec3(0.0f, height, 0.0f);
    Transform& t = transform();
    t.setPosition(glm::mix(t.position(), wanted, blend));
    glm::vec3 look = feet + glm::vec3(0.0f, lookHeight, 0.0f);
    if (glm::length(look - t.position()) > 1e-4f) t.lookAt(look);
}

REGISTER_COMPONENT(FollowCamera) {
    FIELDS(target, distance, height, lookHeight, smoothing);
    OPS(snap);
}

}  // namespace truant
