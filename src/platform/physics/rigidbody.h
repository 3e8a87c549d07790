#pragma once
// A rigid body: its object moves under gravity, forces and collisions, in the physics
// steps. The fields are the truth between steps: code may change any of them (a new
// velocity, switching gravity or kinematic off and on) and the next step uses them; each
// step writes back the body's velocity and its object's pose.
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/enum_traits.h"

namespace truant {

// How addForce counts its argument. `force` is spread over one physics step
// (Δv = F·step/mass), `acceleration` likewise without the mass (Δv = a·step); both act in
// the next step. `impulse` (Δv = I/mass) and `velocityChange` (Δv) change the velocity at once.
enum class ForceMode { force, acceleration, impulse, velocityChange };

template <>
struct EnumTraits<ForceMode> {
    static constexpr const char* name = "ForceMode";
    static inline const std::vector<std::pair<std::string, int>> values = {
        {"force", 0}, {"acceleration", 1}, {"impulse", 2}, {"velocityChange", 3}};
};

class Rigidbody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;  // the velocity shrinks by 1 / (1 + drag·step) each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;         // moved by its transform only; pushes bodies, is not pushed
    glm::vec3 velocity{0.0f};         // world units per second
    glm::vec3 angularVelocity{0.0f};  // radians per second, world axes

    void onEnable() override;
    void onDisable() override;

    void addForce(glm::vec3 force, ForceMode mode = ForceMode::force);
    float speed() const { return glm::length(velocity); }

    // The force the next step applies, in newtons; the world takes it then.
    glm::vec3 pendingForce() const { return force_; }
    void clearPendingForce() { force_ = glm::vec3(0.0f); }
    // The mass the physics uses: at least 1e-7, whatever the field says.
    float effectiveMass() const;

private:
    glm::vec3 force_{0.0f};
};

}  // namespace truant
