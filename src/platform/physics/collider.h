#pragma once
// Colliders: the shapes scene objects have in the physics world. A solid collider on an
// object with a Rigidbody, or below one, is part of that body and moves with it; any other
// collider stays where its object is (moved by code, it is there at the next physics step).
// A trigger collider never pushes or blocks anything: it reports overlaps to the
// components of both objects (onTriggerEnter, onTriggerStay, onTriggerExit).
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"

namespace truant {

class Rigidbody;

// A collider's shape measured in the world: its object's scale applied.
struct ColliderShape {
    enum Kind { box, sphere, capsule } kind = box;
    glm::vec3 halfExtents{0.5f};  // box
    float radius = 0.5f;          // sphere, capsule
    float halfHeight = 0.5f;      // capsule: half the length of its straight part
    int axis = 1;                 // capsule: 0, 1, 2 for x, y, z
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    glm::vec3 center{0.0f};  // in the object's own space
    bool isTrigger = false;

    void onEnable() override;
    void onDisable() override;

    // The body it moves with: a Rigidbody on its object or the nearest one above it.
    Rigidbody* attachedRigidbody() const;

    ColliderShape shape() const { return shapeAt(transform().lossyScale()); }  // with the object's scale
    // The shape on an object of this world scale.
    virtual ColliderShape shapeAt(glm::vec3 lossyScale) const = 0;
    glm::vec3 worldCenter() const { return worldCenterOn(transform()); }
    // The same, given its object's transform (a caller that has it looks it up once).
    glm::vec3 worldCenterOn(const Transform& own) const;
    glm::quat worldRotation() const;
    // Whether a world point lies inside the shape (or on its surface).
    bool contains(glm::vec3 worldPoint) const;
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};
    ColliderShape shapeAt(glm::vec3 lossyScale) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ColliderShape shapeAt(glm::vec3 lossyScale) const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, the rounded ends included
    int direction = 1;    // the axis it lies along: 0 x, 1 y, 2 z
    ColliderShape shapeAt(glm::vec3 lossyScale) const override;
};

}  // namespace truant
