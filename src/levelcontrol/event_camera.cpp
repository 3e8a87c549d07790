/*
 * Puts the camera at its optional start pose, then turns it around the target each frame.
 */
#include "levelcontrol/event_camera.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void EventCamera::start() {
    if (Transform* start = StartPoint.get()) transform().setPositionAndRotation(start->position(), start->rotation());
}

void EventCamera::update() {
    // Without a target it stands still, without a word.
    Transform* target = Target.get();
    if (!target) return;
    glm::vec3 p = target->position() + Offset;
    // With RotateSpeed 0.5 at time scale 1 a full circle takes 720 frames; at time scale 0 the
    // angle is 0.
    float degrees = RotateSpeed * static_cast<float>(engine().timeScale());
    transform().rotateAround(p, {0.0f, 1.0f, 0.0f}, degrees);
    transform().lookAt(p, {0.0f, 1.0f, 0.0f});
}

REGISTER_COMPONENT(EventCamera) { FIELDS(StartPoint, Target, Offset, RotateSpeed); }

}  // namespace truant
