/*
 * Keeps a body in the physics world while it is enabled and turns pushes from game code into
 * motion. addForce either gathers a push in force_, which waits for the next step, or changes
 * velocity at once. Where the mass counts, it goes through effectiveMass, not the raw field.
 */
#include "platform/physics/rigidbody.h"

#include <cmath>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace truant {

namespace {
constexpr float kLightest = 1e-7f;
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void Rigidbody::onEnable() { PhysicsWorld::current().add(*this); }

void Rigidbody::onDisable() {
    // find rather than current, so that switching a body off does not make a world just to leave
    // it.
    if (PhysicsWorld* w = PhysicsWorld::find()) w->remove(*this);
}

float Rigidbody::effectiveMass() const { return std::isfinite(mass) && mass > kLightest ? mass : kLightest; }

void Rigidbody::addForce(glm::vec3 f, ForceMode mode) {
    if (!finite(f)) throw std::invalid_argument("addForce: the force is not a finite vector");
    switch (mode) {
        case ForceMode::force:
            force_ += f;
            break;
        case ForceMode::acceleration:
            // The step divides by the mass, so it is multiplied in first: 3 on a mass of 2 adds 6,
            // and 6·step/2 is 3·step again.
            force_ += f * effectiveMass();
            break;
        case ForceMode::impulse:
            velocity += f / effectiveMass();
            break;
        case ForceMode::velocityChange:
            velocity += f;
            break;
    }
}

REGISTER_COMPONENT(Rigidbody) { FIELDS(mass, drag, angularDrag, useGravity, isKinematic, velocity, angularVelocity); }

}  // namespace truant
