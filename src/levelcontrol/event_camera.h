#pragma once
// The level-end camera: switched on by the level manager when the last objective is
// done, it circles its target about the vertical, looking at it, by RotateSpeed degrees
// every frame at time scale 1 (so faster at higher frame rates; still while paused).
#include <glm/vec3.hpp>

#include "platform/core/component.h"

namespace truant {

class EventCamera : public Component {
public:
    Ref<Transform> StartPoint;  // optional: the pose the camera jumps to when it first runs
    Ref<Transform> Target;
    glm::vec3 Offset{0.0f};  // from the target's position to the point circled and looked at
    float RotateSpeed = 0.0f;

    void start() override;
    void update() override;
};

}  // namespace truant
