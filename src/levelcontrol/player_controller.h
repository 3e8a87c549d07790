#pragma once
#include <glm/vec3.hpp>

#include "platform/animation/animator.h"
#include "platform/core/component.h"

namespace truant {

// Remembers where the player started (plus an offset) when it first runs.
class PlayerController : public Component {
public:
    Ref<Animator> animator;
    float MaxRay = 0.0f;
    glm::vec3 offset{0.0f};
    glm::vec3 startP{0.0f};

    void start() override;
};

}  // namespace truant
