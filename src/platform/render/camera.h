#pragma once
#include "platform/core/color.h"
#include "platform/core/component.h"

namespace truant {

// A view into the scene, looking along its object's +Z with +Y up.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    int depth = 0;              // of the enabled cameras, the one with the highest depth is drawn
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{49, 77, 121, 255};  // what the screen is cleared to

    // The scene's main camera: the first active, enabled camera tagged "MainCamera".
    static Camera* main();
    // The camera the screen shows: of the active, enabled cameras the one with the highest
    // depth, the first in scene order on a tie; null when there is none.
    static Camera* active();
};

}  // namespace truant
