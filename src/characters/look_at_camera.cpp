/*
 * Turns an object to face a camera, once in start or on each update as lookOnlyOnAwake chooses;
 * both ways go through LookCam.
 */
#include "characters/look_at_camera.h"

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void LookAtCamera::start() {
    // The main camera is looked up only here, so one that appears later is not picked up.
    if (!lookAtCamera) lookAtCamera = Camera::main();
    if (lookOnlyOnAwake) LookCam();
}

void LookAtCamera::update() {
    if (!lookOnlyOnAwake) LookCam();
}

void LookAtCamera::LookCam() {
    if (!lookAtCamera) {
        // Said once: a frame-by-frame error would bury the log.
        if (!reported_)
            Log::error("LookAtCamera on \"" + gameObject().path() +
                       "\": no camera to face (lookAtCamera is empty and the scene had no main camera)");
        reported_ = true;
        return;
    }
    transform().lookAt(lookAtCamera->transform().position(), glm::vec3(0.0f, 1.0f, 0.0f));
}

REGISTER_COMPONENT(LookAtCamera) {
    FIELDS(lookAtCamera, lookOnlyOnAwake);
    OPS(LookCam);
}

}  // namespace truant
