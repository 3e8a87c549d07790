#pragma once
#include "platform/core/component.h"

namespace truant {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // degrees
    int depth = 0;
    // The scene's main camera: the first active, enabled camera tagged "MainCamera".
    static Camera* main();
};

}  // namespace truant
