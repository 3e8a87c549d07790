#pragma once
// Keeps its object turned towards a camera: once when it first runs, or every frame.
#include "platform/core/component.h"
#include "platform/render/camera.h"

namespace truant {

class LookAtCamera : public Component {
public:
    Ref<Camera> lookAtCamera;      // empty: the scene's main camera, taken once
    bool lookOnlyOnAwake = false;  // face it once and never again

    void start() override;
    void update() override;

    // Points the object's forward axis at the camera, the world's up axis as up.
    void LookCam();

private:
    bool reported_ = false;
};

}  // namespace truant
