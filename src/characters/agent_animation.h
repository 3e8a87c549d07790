#pragma once
// Feeds an agent's world-space velocity to a character's animation controller: "x" the
// first component, "y" the second (the up axis). A controller that has no such float
// parameter is left alone, so a character whose animations do not blend on them does
// not fill the log frame after frame.
#include <glm/vec3.hpp>

#include "platform/animation/animator.h"

namespace truant {

inline void writeVelocity(Animator& anim, glm::vec3 velocity) {
    const AnimationControllerAsset* controller = anim.controller.get();
    if (!controller) return;
    auto has = [&](const char* name) {
        for (auto& p : controller->parameters)
            if (p.name == name && p.type == AnimatorParameterType::Float) return true;
        return false;
    };
    if (has("x")) anim.setFloat("x", velocity.x);
    if (has("y")) anim.setFloat("y", velocity.y);
}

}  // namespace truant
