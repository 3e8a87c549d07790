#pragma once
// The physics world, on Bullet: the engine steps it in every fixed step (0.02 s of game
// time), so it stops with the clock. A step takes every collider and body from its object
// (a transform set by code counts: teleports included), moves the bodies, writes their poses
// and velocities back, and then tells the triggers what overlaps them. docs/engine.md has
// the rules.
#include <glm/vec3.hpp>
#include <memory>

#include "platform/core/engine_module.h"
#include "platform/core/record.h"
#include "platform/core/ref.h"

namespace truant {

class Collider;
class CapsuleCollider;
class Rigidbody;

// What a ray hit: the nearest collider along it.
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Ref<Transform> transform;  // the object of the collider hit
    Ref<Collider> collider;

    static constexpr const char* kRecordName = "RaycastHit";
    static void describe(FieldListBuilder<RaycastHit>& b);
};

class PhysicsWorld : public EngineModule {
public:
    static constexpr int kStepOrder = 100;
    static constexpr float kGravity = -9.81f;  // along y

    // The current engine's world, made on first use.
    static PhysicsWorld& current();
    // The current engine's world if it has one.
    static PhysicsWorld* find();

    PhysicsWorld();
    ~PhysicsWorld() override;

    void fixedStep(double seconds) override;

    // The nearest collider along the ray within maxDistance, trigger colliders included;
    // a collider the ray starts in is not hit. Queries see every collider where its object
    // is now. False (and `hit` cleared) when nothing is hit.
    bool raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit& hit);

    // Moves a capsule's object: first `horizontal`, sliding along what it meets, then
    // `vertical`; solid colliders stop it, triggers do not. With `snap` a capsule that was
    // on the ground follows it down small steps and slopes. The object is moved at once.
    struct CharacterMove {
        bool grounded = false;  // stands on something walkable after the move
        bool hitCeiling = false;
    };
    CharacterMove moveCharacter(CapsuleCollider& capsule, glm::vec3 horizontal, float vertical, bool snap);

    // ---- kept up to date by the components ----
    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    size_t colliderCount() const;
    size_t bodyCount() const;
    size_t overlapCount() const;  // trigger overlaps after the last step

    // The Bullet side, for the vehicle package (physics/bullet_world.h).
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace truant
