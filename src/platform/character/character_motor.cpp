/*
 * Moves a character's capsule once per fixed step from combined stick and key input. Each step
 * takes walking axes from the camera rig, scales them by input(), adds gravity to fallSpeed_ and
 * hands both displacements to the physics world. The result of that move sets the grounding and
 * fall speed the next step starts from. Turning comes last and follows the wanted walk, so a
 * character held by a wall still turns to face it.
 */
#include "platform/character/character_motor.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/joystick.h"
#include "platform/ui/widgets.h"

namespace truant {

namespace {

// The rig's forward and right on the ground plane.
void groundAxes(const Transform* rig, glm::vec3& forward, glm::vec3& right) {
    forward = {0, 0, 1};
    right = {1, 0, 0};
    if (!rig) return;
    glm::vec3 f = rig->forward();
    f.y = 0.0f;
    if (glm::length(f) < 1e-4f) return;  // looking straight down: keep the world's axes
    forward = glm::normalize(f);
    // Right is forward turned a quarter about the up axis: (0, 0, 1) gives (1, 0, 0), and (1, 0,
    // 0) gives (0, 0, -1).
    right = glm::vec3(forward.z, 0.0f, -forward.x);
}

// Opposite keys cancel to 0, and holding both keys of one direction still counts as 1.
float axis(const Input& in, Key plus, Key plusAlt, Key minus, Key minusAlt) {
    return (in.key(plus) || in.key(plusAlt) ? 1.0f : 0.0f) - (in.key(minus) || in.key(minusAlt) ? 1.0f : 0.0f);
}

}  // namespace

void CharacterMotor::onEnable() {
    fallSpeed_ = 0.0f;
    isGrounded = false;
}

glm::vec2 CharacterMotor::input() const {
    glm::vec2 wanted(0.0f);
    if (Joystick* stick = joystick.get()) {
        if (stick->domove || !stick->isActiveAndEnabled()) return wanted;
        Canvas* canvas = Canvas::nearest(stick->gameObject());
        if (canvas && !canvas->enabled()) return wanted;
        wanted = stick->axes();
    }
    const Input& in = engine().input();
    wanted.x += axis(in, Key::D, Key::Right, Key::A, Key::Left);
    wanted.y += axis(in, Key::W, Key::Up, Key::S, Key::Down);
    float length = glm::length(wanted);
    // Only lengths above 1 are shortened: W with D gives (1, 1), cut to about (0.71, 0.71), so
    // diagonals are no faster, while a half-pushed stick keeps its 0.5.
    return length > 1.0f ? wanted / length : wanted;
}

void CharacterMotor::fixedUpdate() {
    Ref<CapsuleCollider> capsule = getComponent<CapsuleCollider>();
    if (!capsule) throwMissing("CapsuleCollider on \"" + gameObject().path() + "\" (the character's body)");
    const float dt = static_cast<float>(engine().clock().fixedDeltaTime);

    const Transform* rig = cameraRig.get();
    if (!rig)
        if (Camera* main = Camera::main()) rig = &main->transform();
    glm::vec3 forward, right;
    groundAxes(rig, forward, right);
    glm::vec2 in = input();
    glm::vec3 walk = (right * in.x + forward * in.y) * walkSpeed;

    fallSpeed_ += PhysicsWorld::kGravity * dt;
    Transform& t = transform();
    glm::vec3 before = t.position();
    PhysicsWorld::CharacterMove move =
        PhysicsWorld::current().moveCharacter(*capsule, walk * dt, fallSpeed_ * dt, isGrounded);
    isGrounded = move.grounded;
    // Without the reset, gravity would add up while standing and the next ledge would begin with a
    // fast drop.
    if (isGrounded || (move.hitCeiling && fallSpeed_ > 0.0f)) fallSpeed_ = 0.0f;
    velocity = (t.position() - before) / dt;

    // Turn toward where it walks, upright.
    if (glm::length(walk) > 1e-3f) {
        float current = t.eulerAngles().y;
        float goal = glm::degrees(std::atan2(walk.x, walk.z));
        // remainder picks the short way round: from 350 to 10 degrees, -340 becomes +20.
        float turn = std::remainder(goal - current, 360.0f);
        float most = turnSpeed * dt;
        turn = std::fmax(-most, std::fmin(most, turn));
        t.setEulerAngles({0.0f, current + turn, 0.0f});
    }
}

REGISTER_COMPONENT(CharacterMotor) { FIELDS(walkSpeed, turnSpeed, joystick, cameraRig, velocity, isGrounded); }

}  // namespace truant
