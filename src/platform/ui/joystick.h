#pragma once
// The on-screen joystick: a knob dragged within a circle gives two axes from -1 to 1.
#include <glm/vec2.hpp>

#include "platform/core/component.h"

namespace truant {

class Joystick : public Component {
public:
    // While true the joystick ignores drags (the game freezes it during cutscenes).
    bool domove = false;

    float horizontal() const { return axes_.x; }
    float vertical() const { return axes_.y; }
    glm::vec2 axes() const { return axes_; }
    // The device's touch-to-pointer emulation switch, as the on-screen controls see it.
    bool touchToPointer() const;

    // The knob dragged to `offset` from its rest position, in radii of the circle; it
    // stays within the circle.
    void drag(glm::vec2 offset);
    // The pointer let go: the knob springs back.
    void endDrag();
    // Knob back at rest, both axes zero.
    void abc();

private:
    glm::vec2 axes_{0.0f};
};

}  // namespace truant
