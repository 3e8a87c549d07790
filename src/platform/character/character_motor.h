#pragma once
// The player on foot: walks and turns on a capsule, from the on-screen joystick's two axes
// or the keyboard (WASD and the arrows), relative to the camera rig; falls under gravity
// and stops at solid colliders. Each fixed step moves it once. While the joystick is
// frozen (`domove`), off, or on a disabled canvas, neither it nor the keyboard moves the
// player.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"

namespace truant {

class Joystick;

class CharacterMotor : public Component {
public:
    float walkSpeed = 4.0f;    // metres per second at full stick
    float turnSpeed = 720.0f;  // degrees per second, turning to face where it walks
    Ref<Joystick> joystick;    // none: the keyboard alone
    Ref<Transform> cameraRig;  // walking is relative to it; none: the main camera, else the world
    // At run time.
    glm::vec3 velocity{0.0f};  // of the last step
    bool isGrounded = false;

    void onEnable() override;
    void fixedUpdate() override;

    // The wanted walk, -1..1 on each axis (x to the right, y forward); zero while the
    // controls are frozen.
    glm::vec2 input() const;

private:
    float fallSpeed_ = 0.0f;
};

}  // namespace truant
