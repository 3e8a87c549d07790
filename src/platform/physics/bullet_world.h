#pragma once
// Inside the physics world: the Bullet objects behind the colliders and bodies. Only the
// physics world and the vehicle package include this.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/handle.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace truant {

inline btVector3 toBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 toGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// Broadphase groups: solid colliders that are not part of a body never meet each other.
constexpr int kBodyGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kFixedGroup = btBroadphaseProxy::StaticFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kAllGroups = btBroadphaseProxy::AllFilter;

// What a Bullet collision object stands for (its user index; the user pointer is the entry).
enum PhysicsObjectKind : int { kNoEntry = 0, kColliderObject = 1, kBodyObject = 2 };

struct BodyEntry;

// The fields a collider's shape is made from, before its object's scale. The engine's own
// kinds are read without a virtual call; any other type (one derived from them too may
// shape itself otherwise) is asked for its shape at every sync.
enum class ShapeSource : uint8_t { other, box, sphere, capsule };
struct ShapeFields {
    glm::vec3 size{0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    int direction = 0;
    bool operator==(const ShapeFields&) const = default;
};

// Something that lives on a body (a vehicle): it acts on the body just before each step,
// and leaves with the body.
class BodyAttachment {
public:
    virtual ~BodyAttachment() = default;
    // Impulses given here are in the body's velocity when the step integrates it, so a
    // spring holding the body up cancels gravity within the step.
    virtual void beforeStep(btScalar step) = 0;
    virtual void detach(btDiscreteDynamicsWorld& world) = 0;
};

struct ColliderEntry {
    // What every sync reads first, side by side.
    ComponentId id;
    bool trigger = false;
    // Its object's transform changed (or the entry is new) since the last sync: the sync
    // looks at its scale, parent and pose; the others keep theirs.
    bool poseMoved = true;
    ShapeSource shapeSource = ShapeSource::other;
    ShapeFields shapeFields;  // what `shape` was made from, for the engine's own kinds
    ColliderShape shape;
    glm::vec3 scale{1.0f};  // its object's world scale when the sync last looked
    // The component and its object's transform as the running sync found them: no game
    // code runs inside a sync, so they hold until it ends (and are not read after it).
    // The transform is looked up only when needed (syncedTransform).
    Collider* syncComponent = nullptr;
    const Transform* syncTransform = nullptr;
    std::unique_ptr<btConvexShape> btShape;

    ObjectId object;
    uint64_t serial = 0;  // one per registration: a collider that comes back is new
    // Either its own collision object, or a child of a body's compound shape.
    std::unique_ptr<btCollisionObject> own;
    BodyEntry* body = nullptr;
    ComponentId ownerBody;  // the Rigidbody it belongs to, if any (triggers included)
    ObjectId parentWhenPlaced;
    bool placed = false;                            // in Bullet's world (on its own or in a body)
    btTransform pose = btTransform::getIdentity();  // world pose (own object) or pose in the body (child)
    // An own object's pose stands for its transform's world pose with this stamp and this centre.
    uint64_t poseStamp = 0;
    glm::vec3 poseCenter{0.0f};
};

struct BodyEntry {
    ComponentId id;
    ObjectId object;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderEntry*> children;  // in the compound's child order
    bool shapeDirty = true;
    // What the last step wrote to the component and its object; anything else is code's.
    bool written = false;
    glm::vec3 writtenPosition{0.0f};
    glm::quat writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 writtenVelocity{0.0f};
    glm::vec3 writtenAngularVelocity{0.0f};
    // The settings Bullet has now.
    bool kinematic = false;
    bool gravity = true;
    float mass = 1.0f;
    float drag = -1.0f;
    float angularDrag = -1.0f;
    double dampingStep = 0.0;
    std::unique_ptr<BodyAttachment> attachment;
};

class PhysicsDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    btDefaultCollisionConfiguration configuration;
    PhysicsDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    std::vector<std::unique_ptr<ColliderEntry>> colliders;  // in the order they came
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::unordered_map<ComponentId, ColliderEntry*> colliderById;
    std::unordered_multimap<ObjectId, ColliderEntry*> collidersByObject;
    std::vector<ColliderEntry*> posesToCheck;  // by the running sync, in collider order
    std::unordered_map<ComponentId, BodyEntry*> bodyById;
    uint64_t nextSerial = 1;
    bool structureDirty = false;
    double lastStep = 0.02;

    struct Overlap {
        ComponentId a, b;  // a is the trigger (the lower id when both are)
        uint64_t serialA = 0, serialB = 0;
        friend auto operator<=>(const Overlap&, const Overlap&) = default;
    };
    std::vector<Overlap> overlaps;  // after the last step, sorted

    ColliderEntry* colliderOf(const btCollisionObject* o, int childIndex) const;
    BodyEntry* bodyEntry(const Rigidbody& b) const;
    bool live(const Overlap& o) const;

    void syncIn(bool forStep);
    static const Transform& syncedTransform(ColliderEntry& e);
    void syncOut();
    void findOverlaps(std::vector<Overlap>& out);
    void notifyTriggers(std::vector<Overlap>& now);

    void place(ColliderEntry& e);
    void unplace(ColliderEntry& e);
    void rebuildShape(ColliderEntry& e, const ColliderShape& s);
    void rebuildBody(BodyEntry& b, Rigidbody& rb);
    void applySettings(BodyEntry& b, Rigidbody& rb, bool readd);
    void removeBodyFromWorld(BodyEntry& b);
    static btTransform colliderWorldPose(const Collider& c, const Transform& own);
};

}  // namespace truant
