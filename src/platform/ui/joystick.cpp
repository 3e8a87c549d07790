/*
 * Turns a drag offset into two axes held within the unit circle, and zeroes them on release.
 */
#include "platform/ui/joystick.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

void Joystick::drag(glm::vec2 offset) {
    if (domove) return;
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
    float length = glm::length(offset);
    // Scaling keeps the direction: (3, 4) has length 5 and gives (0.6, 0.8), while (0.3, 0.4)
    // passes unchanged.
    axes_ = length > 1.0f ? offset / length : offset;
}

void Joystick::endDrag() { axes_ = glm::vec2(0.0f); }

void Joystick::abc() { axes_ = glm::vec2(0.0f); }

bool Joystick::touchToPointer() const { return engine().input().touchToPointer(); }

REGISTER_COMPONENT(Joystick) {
    FIELDS(domove);
    READ_ONLY_PROPERTIES(horizontal, vertical, touchToPointer);
    OPS(abc, endDrag);
}

}  // namespace truant
