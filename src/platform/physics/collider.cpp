/*
 * Turns each collider's fields and its object's world scale into a measured ColliderShape, and
 * answers where it lies and whether it holds a point. Enabling a collider registers it with the
 * physics world, which then asks for its shape when it syncs; disabling takes it out. A pose holds
 * no scale: sizes and centres have it multiplied in already.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace truant {

namespace {

// Sizes come from scene data and code: a shape needs finite, positive measures.
constexpr float kSmallest = 1e-4f;
// Mirrored scales count by size, and a flat or non-finite measure becomes 1e-4: -3 gives 3, while
// 0 and NaN give 1e-4.
float measure(float x) { return std::isfinite(x) ? std::max(std::abs(x), kSmallest) : kSmallest; }

}  // namespace

void Collider::onEnable() { PhysicsWorld::current().add(*this); }

void Collider::onDisable() {
    // find() returns null without an engine, where current() would need one.
    if (PhysicsWorld* w = PhysicsWorld::find()) w->remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // A disabled body is passed over and the search goes on upwards.
    for (GameObject* o = &gameObject(); o;) {
        for (auto& rb : o->getComponents<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb.get();
        Transform* p = o->transform().parent();
        o = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

glm::vec3 Collider::worldCenterOn(const Transform& t) const {
    if (center == glm::vec3(0.0f)) return t.position();
    return t.position() + t.rotation() * (center * t.lossyScale());
}
glm::quat Collider::worldRotation() const { return transform().rotation(); }

bool Collider::contains(glm::vec3 worldPoint) const {
    constexpr float kOnSurface = 1e-5f;
    ColliderShape s = shape();
    // Into the shape's own axes; scale is not undone, since shape() has it applied.
    glm::vec3 local = glm::inverse(worldRotation()) * (worldPoint - worldCenter());
    switch (s.kind) {
        case ColliderShape::box:
            return std::abs(local.x) <= s.halfExtents.x + kOnSurface &&
                   std::abs(local.y) <= s.halfExtents.y + kOnSurface &&
                   std::abs(local.z) <= s.halfExtents.z + kOnSurface;
        case ColliderShape::sphere:
            return glm::length(local) <= s.radius + kOnSurface;
        case ColliderShape::capsule: {
            glm::vec3 onAxis(0.0f);
            // The nearest point of the straight part: with halfHeight 0.5, y = 0.9 clamps to 0.5,
            // leaving 0.4 to compare with the radius.
            onAxis[s.axis] = std::clamp(local[s.axis], -s.halfHeight, s.halfHeight);
            return glm::length(local - onAxis) <= s.radius + kOnSurface;
        }
    }
    return false;
}

ColliderShape BoxCollider::shapeAt(glm::vec3 lossyScale) const {
    glm::vec3 scaled = size * glm::abs(lossyScale);
    ColliderShape s;
    s.kind = ColliderShape::box;
    s.halfExtents = glm::vec3(measure(scaled.x), measure(scaled.y), measure(scaled.z)) * 0.5f;
    return s;
}

ColliderShape SphereCollider::shapeAt(glm::vec3 lossyScale) const {
    glm::vec3 scale = glm::abs(lossyScale);
    ColliderShape s;
    s.kind = ColliderShape::sphere;
    // The largest scale keeps it a ball: radius 0.5 at scale (1, 2, 3) gives 1.5.
    s.radius = measure(radius * std::max({scale.x, scale.y, scale.z}));
    return s;
}

ColliderShape CapsuleCollider::shapeAt(glm::vec3 lossyScale) const {
    glm::vec3 scale = glm::abs(lossyScale);
    int axis = direction == 0 || direction == 2 ? direction : 1;
    float across = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) across = std::max(across, scale[i]);
    ColliderShape s;
    s.kind = ColliderShape::capsule;
    s.axis = axis;
    s.radius = measure(radius * across);
    // The straight part: the whole height less the two rounded ends (none when the ends meet).
    float length = std::isfinite(height * scale[axis]) ? std::abs(height * scale[axis]) : 0.0f;
    // Height 2 and radius 0.5 at scale (1, 2, 1) along y: length 4, so 2 - 0.5 = 1.5.
    s.halfHeight = std::max(length * 0.5f - s.radius, 0.0f);
    return s;
}

REGISTER_COMPONENT(BoxCollider) { FIELDS(center, size, isTrigger); }

REGISTER_COMPONENT(SphereCollider) { FIELDS(center, radius, isTrigger); }

REGISTER_COMPONENT(CapsuleCollider) { FIELDS(center, radius, height, direction, isTrigger); }

}  // namespace truant
