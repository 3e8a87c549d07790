/*
 * Mirrors the scene's colliders and rigid bodies into a Bullet world, steps it and writes the
 * results back. Components register an entry here; the Bullet objects for it are made or changed
 * later, by syncIn, when a step or a query needs them. A fixed step runs in order: syncIn,
 * attachments, Bullet, syncOut, then trigger overlaps and their notifications. Queries run syncIn
 * too, so they see what code moved since the last step, but leave pending forces for the step. The
 * written values in a BodyEntry tell a change made by code from one made by Bullet.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/rigidbody.h"

namespace truant {

namespace {

// Colliders keep this far apart from what they slide along, so that the next sweep does
// not start touching it.
constexpr btScalar kSkin = 0.01f;
// A capsule that was on the ground follows it down this far (steps, slopes).
constexpr btScalar kSnapDistance = 0.3f;
// Surfaces steeper than about 50 degrees are walls.
constexpr btScalar kWalkable = 0.64f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(glm::quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Entries are made for colliders and bodies only, and an id names the same component for
// as long as it lives: what it resolves to is of the entry's kind.
Collider* colliderComponent(ComponentId id) { return static_cast<Collider*>(Engine::current().component(id)); }
Rigidbody* bodyComponent(ComponentId id) { return static_cast<Rigidbody*>(Engine::current().component(id)); }

// Bullet's capsules take the length of the straight part without the rounded ends, hence twice
// halfHeight. Bullet does not own the shape: it has to outlive the collision object or compound
// that points at it.
std::unique_ptr<btConvexShape> makeShape(const ColliderShape& s) {
    switch (s.kind) {
        case ColliderShape::sphere:
            return std::make_unique<btSphereShape>(s.radius);
        case ColliderShape::capsule:
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, 2.0f * s.halfHeight);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, 2.0f * s.halfHeight);
            return std::make_unique<btCapsuleShape>(s.radius, 2.0f * s.halfHeight);
        case ColliderShape::box:
        default:
            return std::make_unique<btBoxShape>(toBt(s.halfExtents));
    }
}

// The damping Bullet applies as v·(1 − d)^step that equals our drag, v / (1 + drag·step).
btScalar bulletDamping(float drag, double step) {
    // No damping for zero, negative or non-finite drag; a zero step would also divide by zero
    // below.
    if (!(drag > 0.0f) || !std::isfinite(drag) || step <= 0.0) return 0.0f;
    // Solves (1 - d)^step = 1 / (1 + drag * step) for what is kept. Drag 1 at step 0.02 keeps
    // 1.02^-50, about 0.37, so d is about 0.63, and one step slows the body by the factor 1 /
    // 1.02.
    double keep = std::pow(1.0 + static_cast<double>(drag) * step, -1.0 / step);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

// The nearest body a collider belongs to: a Rigidbody on its object or above it that the
// world knows (one that is active and enabled).
Rigidbody* owningBody(const Collider& c, const std::unordered_map<ComponentId, BodyEntry*>& bodies) {
    // Asks the world's own map instead of the components' enabled flags, so the answer agrees with
    // the body entries that place() and syncIn look up with at().
    Engine& e = Engine::current();
    for (GameObject* o = &c.gameObject(); o;) {
        for (size_t i = 0; i < o->componentCount(); ++i)
            if (auto it = bodies.find(o->component(i).id()); it != bodies.end()) return bodyComponent(it->second->id);
        Transform* p = o->transform().parent();
        o = p ? e.object(p->objectId()) : nullptr;
    }
    return nullptr;
}

ShapeSource shapeSourceOf(const Collider& c) {
    // Compares the exact dynamic type: a class derived from BoxCollider comes out as other, since
    // it may override shapeAt.
    const std::type_info& type = typeid(c);
    if (type == typeid(BoxCollider)) return ShapeSource::box;
    if (type == typeid(SphereCollider)) return ShapeSource::sphere;
    if (type == typeid(CapsuleCollider)) return ShapeSource::capsule;
    return ShapeSource::other;
}

ShapeFields shapeFieldsOf(const Collider& c, ShapeSource source) {
    // Fields a kind does not use stay zero, so comparing two results sees only what shapes that
    // kind. The casts rely on `source` having come from shapeSourceOf for this same collider.
    ShapeFields f;
    switch (source) {
        case ShapeSource::box:
            f.size = static_cast<const BoxCollider&>(c).size;
            break;
        case ShapeSource::sphere:
            f.radius = static_cast<const SphereCollider&>(c).radius;
            break;
        case ShapeSource::capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            f.radius = capsule.radius;
            f.height = capsule.height;
            f.direction = capsule.direction;
            break;
        }
        case ShapeSource::other:
            break;
    }
    return f;
}

}  // namespace

// Replaces the stock test, which skips a pair when neither object is active. place() puts
// colliders without a body to sleep, so a resting trigger and a resting wall would otherwise not
// be paired.
bool PhysicsDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    // Colliders without a body rest (Bullet leaves their bounds alone unless they move), yet
    // still meet each other and the bodies: the broadphase groups decide what meets.
    return a->checkCollideWith(b) && b->checkCollideWith(a);
}

REGISTER_RECORD(RaycastHit) { FIELDS(point, normal, distance, transform); }

// ---------------------------------------------------------------- the module

PhysicsWorld& PhysicsWorld::current() { return Engine::current().module<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::find() { return Engine::exists() ? Engine::current().findModule<PhysicsWorld>() : nullptr; }

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, which deleting it needs.
PhysicsWorld::~PhysicsWorld() = default;

size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::overlapCount() const { return impl_->overlaps.size(); }

PhysicsWorld::Impl::Impl() {
    world.setGravity(btVector3(0.0f, kGravity, 0.0f));
    // Only bodies have their bounds refreshed by Bullet each step; colliders without a body
    // get theirs refreshed here when they move.
    world.setForceUpdateAllAabbs(false);
    // The same inputs give the same steps: no randomised solver order.
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
}

// The entry lists are declared after `world` and so are destroyed before it; without this clean-up
// the world would be left holding pointers to freed objects. Attachments go first, while their
// body is still in the world.
PhysicsWorld::Impl::~Impl() {
    // Bullet's world touches what is still in it when it goes: take everything out first.
    for (auto& b : bodies) {
        if (b->attachment) b->attachment->detach(world);
        b->attachment.reset();
        removeBodyFromWorld(*b);
    }
    // Only colliders with an object of their own are listed in the world; the children of a body
    // went with its compound.
    for (auto& c : colliders)
        if (c->own) world.removeCollisionObject(c->own.get());
}

void PhysicsWorld::fixedStep(double seconds) {
    Impl& w = *impl_;
    // Set before syncIn, which works out the bodies' damping for this step length.
    w.lastStep = seconds;
    w.syncIn(true);
    for (auto& b : w.bodies)
        if (b->attachment && b->body && b->body->isInWorld()) b->attachment->beforeStep(static_cast<btScalar>(seconds));
    // With zero substeps allowed, Bullet advances by exactly `seconds` in one step, with no
    // leftover time carried over and no interpolation.
    w.world.stepSimulation(static_cast<btScalar>(seconds), 0, static_cast<btScalar>(seconds));
    w.syncOut();
    std::vector<Impl::Overlap> now;
    w.findOverlaps(now);
    w.notifyTriggers(now);
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::add(Collider& c) {
    Impl& w = *impl_;
    // Registering twice changes nothing.
    if (w.colliderById.count(c.id())) return;
    auto e = std::make_unique<ColliderEntry>();
    e->id = c.id();
    e->object = c.gameObject().id();
    e->serial = w.nextSerial++;
    e->trigger = c.isTrigger;
    e->shapeSource = shapeSourceOf(c);
    // The maps keep raw pointers. They stay good when the vector grows, because the entries
    // themselves are on the heap, but they must be taken before the entry is moved into the list.
    w.colliderById[e->id] = e.get();
    w.collidersByObject.emplace(e->object, e.get());
    // Has the transform report its moves to the tree's moved list, which syncIn reads. remove()
    // undoes it once for each add().
    c.transform().watchPose();
    w.colliders.push_back(std::move(e));
    // Nothing reaches Bullet yet: the next syncIn makes the shape and places the entry.
    w.structureDirty = true;
}

void PhysicsWorld::remove(Collider& c) {
    Impl& w = *impl_;
    auto it = w.colliderById.find(c.id());
    if (it == w.colliderById.end()) return;
    ColliderEntry* e = it->second;
    // Out of Bullet, or of its body's children, before the entry is freed, since both hold
    // pointers into it.
    w.unplace(*e);
    w.colliderById.erase(it);
    for (auto [at, end] = w.collidersByObject.equal_range(e->object); at != end; ++at)
        if (at->second == e) {
            // The erase invalidates the iterator, so the loop has to end here.
            w.collidersByObject.erase(at);
            break;
        }
    c.transform().unwatchPose();
    // It just stops overlapping: no leave notification.
    std::erase_if(w.overlaps, [&](const Impl::Overlap& o) { return o.a == c.id() || o.b == c.id(); });
    // Frees the entry; `e` must not be used after this.
    std::erase_if(w.colliders, [&](const std::unique_ptr<ColliderEntry>& x) { return x.get() == e; });
}

void PhysicsWorld::add(Rigidbody& b) {
    Impl& w = *impl_;
    if (w.bodyById.count(b.id())) return;
    auto e = std::make_unique<BodyEntry>();
    e->id = b.id();
    e->object = b.gameObject().id();
    e->motion = std::make_unique<btDefaultMotionState>();
    e->empty = std::make_unique<btEmptyShape>();
    w.bodyById[e->id] = e.get();
    w.bodies.push_back(std::move(e));
    // Solid colliders already standing on their own at or below this object have to move into the
    // new body. The btRigidBody itself is made by the next syncIn.
    w.structureDirty = true;
}

void PhysicsWorld::remove(Rigidbody& b) {
    Impl& w = *impl_;
    auto it = w.bodyById.find(b.id());
    if (it == w.bodyById.end()) return;
    BodyEntry* e = it->second;
    // The attachment acts on the body and the world, so it leaves while both are still there.
    if (e->attachment) e->attachment->detach(w.world);
    e->attachment.reset();
    w.removeBodyFromWorld(*e);
    // The children outlive the body. Marked as unplaced, they are placed again by the next sync,
    // in a body further up or on their own.
    for (ColliderEntry* child : e->children) {
        child->body = nullptr;
        child->placed = false;
    }
    e->children.clear();
    w.bodyById.erase(it);
    w.structureDirty = true;
    std::erase_if(w.bodies, [&](const std::unique_ptr<BodyEntry>& x) { return x.get() == e; });
}

// ---------------------------------------------------------------- placing colliders

btTransform PhysicsWorld::Impl::colliderWorldPose(const Collider& c, const Transform& own) {
    // Position and rotation only; the scale is already in the shape's measures.
    return btTransform(toBt(own.rotation()), toBt(c.worldCenterOn(own)));
}

void PhysicsWorld::Impl::rebuildShape(ColliderEntry& e, const ColliderShape& s) {
    // Taken out first, because its collision object points at the old btShape that the assignment
    // below frees. The caller then sets structureDirty, so that the entry is placed again.
    unplace(e);
    e.shape = s;
    e.btShape = makeShape(s);
}

// Undoes place() whichever way it went, and does nothing to an entry that was not placed.
void PhysicsWorld::Impl::unplace(ColliderEntry& e) {
    if (e.own) {
        world.removeCollisionObject(e.own.get());
        e.own.reset();
    }
    if (e.body) {
        std::erase(e.body->children, &e);
        // The children no longer line up with the compound's child indices, which colliderOf
        // relies on; the flag asks the sync for a new compound.
        e.body->shapeDirty = true;
        e.body = nullptr;
    }
    e.placed = false;
}

// Runs inside a sync only: it needs syncComponent set and btShape made. A solid collider with a
// body above it becomes a child; a trigger, or a solid one without a body, gets its own collision
// object.
void PhysicsWorld::Impl::place(ColliderEntry& e) {
    Collider& c = *e.syncComponent;
    Rigidbody* rb = owningBody(c, bodyById);
    // Noted for triggers too, so that findOverlaps can leave out a body's own colliders.
    e.ownerBody = rb ? rb->id() : ComponentId{};
    e.parentWhenPlaced = syncedTransform(e).parentId();
    e.placed = true;
    // The child's pose within the body is not set here: syncIn's pass over the bodies works it out
    // next, then builds the compound.
    if (rb && !e.trigger) {
        BodyEntry* b = bodyById.at(rb->id());
        e.body = b;
        b->children.push_back(&e);
        b->shapeDirty = true;
        return;
    }
    e.own = std::make_unique<btCollisionObject>();
    e.own->setCollisionShape(e.btShape.get());
    // Kinematic: code moves it and the solver does not push it. Without contact response, a
    // trigger still gets contacts but they push nothing.
    e.own->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                             (e.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // Asleep, its bounds are not refreshed by Bullet's step. Whoever moves it has to call
    // updateSingleAabb, or the broadphase goes on finding it at its old place.
    e.own->forceActivationState(ISLAND_SLEEPING);
    e.own->setUserIndex(kColliderObject);
    e.own->setUserPointer(&e);
    e.pose = colliderWorldPose(c, syncedTransform(e));
    e.own->setWorldTransform(e.pose);
    // A trigger pairs with every group, fixed colliders included; a solid one pairs with
    // everything but other fixed ones.
    if (e.trigger)
        world.addCollisionObject(e.own.get(), kTriggerGroup, kAllGroups);
    else
        world.addCollisionObject(e.own.get(), kFixedGroup, kAllGroups ^ kFixedGroup);
}

// ---------------------------------------------------------------- bodies

void PhysicsWorld::Impl::removeBodyFromWorld(BodyEntry& b) {
    if (b.body && b.body->isInWorld()) world.removeRigidBody(b.body.get());
}

void PhysicsWorld::Impl::rebuildBody(BodyEntry& b, Rigidbody& rb) {
    // Out of the world before its shape changes, so that no cached pair or contact refers to the
    // old one.
    removeBodyFromWorld(b);
    // Few children: a plain list is faster than a tree.
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.children.size()));
    // Added in list order: child index i in a Bullet contact or ray hit is then children[i].
    for (ColliderEntry* child : b.children) compound->addChildShape(child->pose, child->btShape.get());
    btCollisionShape* shape = b.children.empty() ? static_cast<btCollisionShape*>(b.empty.get()) : compound.get();
    // The btRigidBody is made once and kept through later rebuilds, and its velocity with it. The
    // mass of 1 only fills the constructor; applySettings sets the real one.
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserIndex(kBodyObject);
        b.body->setUserPointer(&b);
    } else {
        b.body->setCollisionShape(shape);
    }
    // Frees the old compound, so it comes after the body has been pointed at the new shape.
    b.compound = std::move(compound);
    b.shapeDirty = false;
    applySettings(b, rb, true);
}

// Passes on only the settings that differ from what Bullet has, as recorded in the entry. `readd`
// forces the first group after a shape change, since inertia and collision mask depend on the
// children.
void PhysicsWorld::Impl::applySettings(BodyEntry& b, Rigidbody& rb, bool readd) {
    btRigidBody& body = *b.body;
    float mass = rb.effectiveMass();
    bool kinematic = rb.isKinematic;
    // Mass and the kinematic flag decide how Bullet files a body when it is added, so a change
    // takes it out and adds it again.
    if (readd || kinematic != b.kinematic || mass != b.mass) {
        removeBodyFromWorld(b);
        b.kinematic = kinematic;
        b.mass = mass;
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (kinematic) {
            body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Zero mass stands for an infinite one in Bullet: no contact or force moves the body.
            body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
            // setMotionState reads the pose from the motion state at once, so the current pose
            // goes in first; otherwise the body would jump to whatever the motion state last held.
            b.motion->setWorldTransform(body.getWorldTransform());
            body.setMotionState(b.motion.get());
            body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        } else {
            body.setCollisionFlags(flags);
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            // Without children there is no shape to take inertia from, so it uses 2/5 of the mass
            // for a ball of radius 1: mass 10 gives 4 about each axis.
            if (b.children.empty())
                inertia = btVector3(mass, mass, mass) * 0.4f;  // a unit ball
            else
                body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            // A moving body needs no motion state: syncOut reads the pose from the body itself.
            body.setMotionState(nullptr);
            body.setMassProps(mass, inertia);
        }
        body.updateInertiaTensor();
        // Gravity is the body's own, so that adding it to the world keeps the switch.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.gravity = !rb.useGravity;  // force the gravity below
        // A body without colliders meets nothing, but still falls and moves.
        int mask = b.children.empty() ? 0 : kAllGroups;
        world.addRigidBody(&body, kBodyGroup, mask);
        // Forced after the add, since addRigidBody puts a body of zero mass to sleep. A kinematic
        // one must stay awake for Bullet to read its motion state at each step.
        body.forceActivationState(DISABLE_DEACTIVATION);
    }
    // setGravity turns the acceleration into a force using the mass, so it has to follow
    // setMassProps.
    if (rb.useGravity != b.gravity) {
        b.gravity = rb.useGravity;
        body.setGravity(b.gravity ? btVector3(0.0f, kGravity, 0.0f) : btVector3(0.0f, 0.0f, 0.0f));
    }
    // The step length counts as well: the same drag needs another damping value when the step
    // changes.
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || lastStep != b.dampingStep) {
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.dampingStep = lastStep;
        body.setDamping(bulletDamping(rb.drag, lastStep), bulletDamping(rb.angularDrag, lastStep));
    }
}

BodyEntry* PhysicsWorld::Impl::bodyEntry(const Rigidbody& b) const {
    auto it = bodyById.find(b.id());
    return it == bodyById.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- transforms in and out

const Transform& PhysicsWorld::Impl::syncedTransform(ColliderEntry& e) {
    // Looked up at most once per collider and sync; syncIn clears the pointer at its start, so one
    // left by an earlier sync is not used.
    if (!e.syncTransform) {
        const GameObject* o = Engine::current().tree().object(e.syncComponent->objectId());
        e.syncTransform = o ? &o->transform() : &e.syncComponent->transform();  // the latter says what is missing
    }
    return *e.syncTransform;
}

// Works in passes whose order matters: mark what moved, refresh shapes, place what changed, update
// the bodies and their children, then move the colliders that stand on their own. `forStep` is
// false for queries, which must not use up pending forces.
void PhysicsWorld::Impl::syncIn(bool forStep) {
    // Only colliders whose transform changed since the last sync are looked at whole: the
    // others keep their scale, parent and pose (a change of parent is a change of pose).
    SceneTree& tree = Engine::current().tree();
    std::vector<ObjectId>& moved = tree.movedPoses();
    for (ObjectId id : moved) {
        GameObject* o = tree.object(id);
        if (!o) continue;
        // Taken off the list so that its next move reports it again; the list is emptied below.
        o->transform().takeOffMovedList();
        for (auto [at, end] = collidersByObject.equal_range(id); at != end; ++at) at->second->poseMoved = true;
    }
    moved.clear();

    // Colliders whose shape, kind or parent changed are placed again.
    for (auto& ep : colliders) {
        ColliderEntry& e = *ep;
        Collider* c = static_cast<Collider*>(tree.component(e.id));
        e.syncComponent = c;
        e.syncTransform = nullptr;
        const bool poseMoved = e.poseMoved;
        // Cleared before the work, with the old value kept for this pass.
        e.poseMoved = false;
        if (!c) continue;
        if (poseMoved) e.scale = syncedTransform(e).lossyScale();
        // At the same scale, the same fields make the same shape.
        const ShapeFields fields = shapeFieldsOf(*c, e.shapeSource);
        // A derived type may shape itself from fields not read here, so it is asked every time.
        // For the others, a still collider with unchanged fields skips the virtual call.
        if (poseMoved || !e.btShape || e.shapeSource == ShapeSource::other || fields != e.shapeFields) {
            e.shapeFields = fields;
            ColliderShape s = c->shapeAt(e.scale);
            // Different fields can give the same shape, which then stays in place: a sphere of
            // radius 0.5 at scale 2 and one of radius 1 at scale 1 both measure 1.
            if (!e.btShape || s != e.shape) {
                rebuildShape(e, s);
                structureDirty = true;
            }
        }
        // The trigger flag decides between an own object and a child of a body, so a change means
        // placing it again.
        if (c->isTrigger != e.trigger) {
            unplace(e);
            e.trigger = c->isTrigger;
            structureDirty = true;
        }
        // A new parent may mean another owning body.
        if (poseMoved && e.placed && syncedTransform(e).parentId() != e.parentWhenPlaced) {
            unplace(e);
            structureDirty = true;
        }
        // Most colliders stand still: an unchanged world pose needs no working out.
        if (poseMoved || c->center != e.poseCenter) posesToCheck.push_back(&e);
    }
    if (structureDirty) {
        structureDirty = false;
        for (auto& ep : colliders) {
            ColliderEntry& e = *ep;
            Collider* c = e.syncComponent;
            if (!c) continue;
            Rigidbody* rb = owningBody(*c, bodyById);
            BodyEntry* want = rb && !e.trigger ? bodyById.at(rb->id()) : nullptr;
            // In the right place already: inside the wanted body, or on its own with none wanted.
            // Only the owner is noted again, which can change for a trigger while its object
            // stays.
            if (e.placed && e.body == want && (want || e.own)) {
                e.ownerBody = rb ? rb->id() : ComponentId{};
                continue;
            }
            unplace(e);
            place(e);
        }
    }

    // After placing, so that each body's list of children is complete before its compound is
    // built.
    for (auto& bp : bodies) {
        BodyEntry& b = *bp;
        Rigidbody* rb = bodyComponent(b.id);
        if (!rb) continue;
        Transform& t = rb->transform();
        glm::vec3 p = t.position();
        glm::quat q = t.rotation();
        // A non-finite pose leaves the body as it is, with its settings and pending force
        // untouched, until the pose is finite again.
        if (!finite(p) || !finite(q)) continue;
        btTransform bodyPose(toBt(q), toBt(p));
        btTransform toBody = bodyPose.inverse();
        bool moved = false;
        for (size_t i = 0; i < b.children.size(); ++i) {
            ColliderEntry& child = *b.children[i];
            Collider* c = child.syncComponent;
            if (!c) continue;
            // The child's pose as seen from the body: a body at (5, 0, 0) without rotation and a
            // child centred at (6, 0, 0) give (1, 0, 0). It stays the same while both move
            // together, so a moving body alone changes no child.
            btTransform local = toBody * colliderWorldPose(*c, syncedTransform(child));
            if (local == child.pose) continue;
            child.pose = local;
            // When a rebuild is due anyway, storing the pose is enough, as rebuildBody reads it.
            // Otherwise the child is moved in place, and the bounds are worked out once after all
            // children.
            if (!b.shapeDirty && b.compound) {
                b.compound->updateChildTransform(static_cast<int>(i), local, false);
                moved = true;
            }
        }
        if (moved) b.compound->recalculateLocalAabb();
        if (b.shapeDirty || !b.body)
            rebuildBody(b, *rb);
        else
            applySettings(b, *rb, false);

        btRigidBody& body = *b.body;
        if (b.kinematic) {
            btTransform current;
            // The motion state holds the last pose given to Bullet, so an unmoved kinematic body
            // costs nothing more.
            b.motion->getWorldTransform(current);
            if (!(current == bodyPose) || !b.written) {
                b.motion->setWorldTransform(bodyPose);
                body.setWorldTransform(bodyPose);
                // Only a new body starts with both poses equal. Later the interpolation pose stays
                // behind, and Bullet takes the body's velocity from the difference, so that it
                // pushes and carries what it touches.
                if (!b.written) body.setInterpolationWorldTransform(bodyPose);
                world.updateSingleAabb(&body);
            }
        } else if (!b.written || p != b.writtenPosition || q != b.writtenRotation) {
            // Placed by code (or new): a teleport; the velocity stays.
            body.setWorldTransform(bodyPose);
            body.setInterpolationWorldTransform(bodyPose);
            // Refreshed at once, because a query may follow before the next step does it.
            world.updateSingleAabb(&body);
        }
        b.writtenPosition = p;
        b.writtenRotation = q;
        if (!b.kinematic) {
            // Passed on only when code changed it since the last syncOut; otherwise Bullet keeps
            // its own value. A non-finite velocity is ignored.
            if ((!b.written || rb->velocity != b.writtenVelocity) && finite(rb->velocity))
                body.setLinearVelocity(toBt(rb->velocity));
            if ((!b.written || rb->angularVelocity != b.writtenAngularVelocity) && finite(rb->angularVelocity))
                body.setAngularVelocity(toBt(rb->angularVelocity));
            b.writtenVelocity = rb->velocity;
            b.writtenAngularVelocity = rb->angularVelocity;
            if (forStep) {
                glm::vec3 f = rb->pendingForce();
                // Bullet clears applied forces after the step, so the force acts for this step
                // alone.
                if (f != glm::vec3(0.0f) && finite(f)) body.applyCentralForce(toBt(f));
            }
        }
        // Cleared for kinematic bodies too: a force given to one is dropped, not saved until it
        // becomes dynamic.
        if (forStep) rb->clearPendingForce();
        b.written = true;
    }

    for (ColliderEntry* ep : posesToCheck) {
        ColliderEntry& e = *ep;
        // It may have become the child of a body since it was queued; the pass over the bodies
        // took care of its pose.
        if (!e.own) continue;
        Collider* c = e.syncComponent;
        const Transform& t = syncedTransform(e);
        const uint64_t stamp = t.worldPoseStamp();
        // The stamp is a cheap test: the same stamp and centre mean the same world pose, without
        // working it out.
        if (stamp == e.poseStamp && c->center == e.poseCenter) continue;
        e.poseStamp = stamp;
        e.poseCenter = c->center;
        const glm::vec3 center = c->worldCenterOn(t);
        const glm::quat rotation = t.rotation();
        btTransform pose(toBt(rotation), toBt(center));
        if (pose == e.pose) continue;
        // The last finite pose stays in Bullet.
        if (!finite(center) || !finite(rotation)) continue;
        e.pose = pose;
        e.own->setWorldTransform(pose);
        // Sleeping colliders get no refresh from Bullet, so their bounds are updated here.
        world.updateSingleAabb(e.own.get());
    }
    // The list holds raw entry pointers, which must not last beyond the sync, as remove() may free
    // the entries.
    posesToCheck.clear();
}

void PhysicsWorld::Impl::syncOut() {
    for (auto& bp : bodies) {
        BodyEntry& b = *bp;
        // A kinematic body follows its object, so nothing is written back for it.
        if (b.kinematic || !b.body) continue;
        Rigidbody* rb = bodyComponent(b.id);
        if (!rb) continue;
        Transform& t = rb->transform();
        const btTransform& pose = b.body->getWorldTransform();
        // Setting a world pose on an object with a parent may round. The written values are
        // therefore read back from the transform: syncIn compares them exactly, and a difference
        // would pass for a teleport.
        t.setPosition(toGlm(pose.getOrigin()));
        t.setRotation(toGlm(pose.getRotation()));
        // Read back: what code finds there until it moves the object itself.
        b.writtenPosition = t.position();
        b.writtenRotation = t.rotation();
        rb->velocity = toGlm(b.body->getLinearVelocity());
        rb->angularVelocity = toGlm(b.body->getAngularVelocity());
        b.writtenVelocity = rb->velocity;
        b.writtenAngularVelocity = rb->angularVelocity;
    }
}

// ---------------------------------------------------------------- triggers

ColliderEntry* PhysicsWorld::Impl::colliderOf(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderEntry*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) {
        auto* b = static_cast<BodyEntry*>(o->getUserPointer());
        // The index can be -1 when Bullet names no child; that, or one past the list, finds no
        // collider.
        if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->children.size())
            return b->children[static_cast<size_t>(childIndex)];
    }
    return nullptr;
}

// Collects trigger overlaps from the contacts of the step just made. The list comes out sorted and
// without repeats, as notifyTriggers needs.
void PhysicsWorld::Impl::findOverlaps(std::vector<Overlap>& out) {
    auto isTrigger = [](const btCollisionObject* o) {
        // A body object is never a trigger itself: place() gives triggers objects of their own,
        // even below a Rigidbody.
        return o->getUserIndex() == kColliderObject && static_cast<const ColliderEntry*>(o->getUserPointer())->trigger;
    };
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (!isTrigger(a) && !isTrigger(b)) continue;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // Bullet also keeps points for shapes that are near but apart: a distance of 0.01 is a
            // gap, -0.01 an overlap.
            if (p.getDistance() >= 0.0f) continue;
            ColliderEntry* ca = colliderOf(a, p.m_index0);
            ColliderEntry* cb = colliderOf(b, p.m_index1);
            if (!ca || !cb || ca == cb || ca->object == cb->object) continue;
            // Colliders of one body move together and do not notify each other, even when they sit
            // on different objects.
            if (!ca->ownerBody.isNull() && ca->ownerBody == cb->ownerBody) continue;
            // Gives each pair one order, so it compares equal from step to step. Solid 3 and
            // trigger 7 become (7, 3); triggers 7 and 3 become (3, 7).
            if (!ca->trigger || (cb->trigger && cb->id < ca->id)) std::swap(ca, cb);
            out.push_back(Overlap{ca->id, cb->id, ca->serial, cb->serial});
        }
        // Trigger contacts are found afresh each step: a stale point must not keep an
        // overlap alive after a teleport. Triggers push nothing, so this costs no physics.
        m->clearManifold();
    }
    // One pair can have several contact points, each adding the same overlap.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Ids alone are not enough: a collider disabled and enabled again has the same id but a new
// serial, and its old overlaps no longer count.
bool PhysicsWorld::Impl::live(const Overlap& o) const {
    auto a = colliderById.find(o.a);
    auto b = colliderById.find(o.b);
    return a != colliderById.end() && b != colliderById.end() && a->second->serial == o.serialA &&
           b->second->serial == o.serialB;
}

// Compares this step's overlaps with the last step's, both sorted. With {A, B} before and {B, C}
// now, A ended, C entered and B stayed, so a new pair gets no stay in its first step.
void PhysicsWorld::Impl::notifyTriggers(std::vector<Overlap>& now) {
    std::vector<Overlap> ended, entered, stayed;
    std::set_difference(overlaps.begin(), overlaps.end(), now.begin(), now.end(), std::back_inserter(ended));
    std::set_difference(now.begin(), now.end(), overlaps.begin(), overlaps.end(), std::back_inserter(entered));
    std::set_intersection(now.begin(), now.end(), overlaps.begin(), overlaps.end(), std::back_inserter(stayed));
    // Stored before any hook runs: a collider removed by a hook is then struck from the new list,
    // while the loops below go through their own copies.
    overlaps = std::move(now);

    Engine& engine = Engine::current();
    using Hook = void (Component::*)(Collider&);
    auto send = [&](const Overlap& o, ComponentId self, ComponentId other, const char* name, Hook hook) {
        for (size_t i = 0;; ++i) {
            // A collider switched off or removed by a notification stops overlapping at once.
            if (!live(o)) return;
            // at() finds the entry, since live() has just checked both ids. Object and component
            // count are read again on each pass, because the hook before may have removed or added
            // components.
            GameObject* obj = engine.object(colliderById.at(self)->object);
            if (!obj || i >= obj->componentCount()) return;
            Component& c = obj->component(i);
            if (!c.isActiveAndEnabled()) continue;
            Collider* otherCollider = colliderComponent(other);
            if (!otherCollider) return;
            engine.call(c, name, [&] { (c.*hook)(*otherCollider); });
        }
    };
    auto notify = [&](const std::vector<Overlap>& list, const char* name, Hook hook) {
        for (const Overlap& o : list) {
            // Both sides hear of it, the trigger's object first, and each hook is given the other
            // side's collider.
            send(o, o.a, o.b, name, hook);
            send(o, o.b, o.a, name, hook);
        }
    };
    notify(ended, "trigger exit", &Component::onTriggerExit);
    notify(entered, "trigger enter", &Component::onTriggerEnter);
    notify(stayed, "trigger stay", &Component::onTriggerStay);
    std::erase_if(overlaps, [&](const Overlap& o) { return !live(o); });
}

// ---------------------------------------------------------------- queries

namespace {

// Gathers every hit along the ray instead of the closest, so that raycast can pass over some of
// them.
struct AllRayHits : btCollisionWorld::RayResultCallback {
    struct Hit {
        const btCollisionObject* object;
        int child;
        btScalar fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // For a compound shape Bullet reports the child's index as the triangle index.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        hits.push_back(Hit{r.m_collisionObject, child, r.m_hitFraction, n});
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;  // keep looking: the nearest may be one the ray starts in
    }
};

// The first solid thing a moving shape meets, ignoring itself and what it moves away from.
struct SweepHit : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* self;
    btVector3 motion;
    btVector3 normal{0.0f, 0.0f, 0.0f};
    SweepHit(const btCollisionObject* s, const btVector3& m) : self(s), motion(m) {
        // Sweeps as a body would: with the fixed group, the masks of fixed colliders would turn it
        // away and walls would not be met.
        m_collisionFilterGroup = kBodyGroup;
        m_collisionFilterMask = kAllGroups;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Triggers have no contact response, so they stop nothing.
        return o != self && o->hasContactResponse();
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The normal points towards the mover. A surface it leaves or slides along has a dot
        // product of zero or more: moving flat over a floor, (1, 0, 0) against (0, 1, 0) gives 0,
        // and the floor does not block.
        if (n.dot(motion) >= 0.0f) return m_closestHitFraction;
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            normal = n.fuzzyZero() ? n : n.normalized();
        }
        return m_closestHitFraction;
    }
};

// How far a shape has to move to leave the solid thing it is deepest in.
struct Penetration : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    btVector3 push{0.0f, 0.0f, 0.0f};
    // Depths below 0.001 are ignored, so a mere touch gives no push and ends the caller's loop.
    btScalar deepest = -1e-3f;
    explicit Penetration(const btCollisionObject* s) : self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ContactResultCallback::needsCollision(proxy)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && o->hasContactResponse();
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        btScalar d = cp.getDistance();
        if (d >= deepest) return 0.0f;
        deepest = d;
        // The normal points from the second object to the first.
        btVector3 n = a->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        // The distance is negative inside: -0.05 gives a push of 0.05 along the normal.
        push = n * -d;
        return 0.0f;
    }
};

}  // namespace

// Finds the nearest collider that the origin is not inside; triggers count as hits too. On a miss
// or bad input `hit` is left at its defaults.
bool PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit& hit) {
    hit = RaycastHit{};
    // The negated test also turns away a NaN distance.
    if (!finite(origin) || !finite(direction) || !(maxDistance > 0.0f) || glm::length(direction) < 1e-12f) return false;
    Impl& w = *impl_;
    w.syncIn(false);
    // An infinite distance would make the end point non-finite, so the ray is cut at 1e6.
    float reach = std::min(maxDistance, 1e6f);
    glm::vec3 dir = glm::normalize(direction);
    btVector3 from = toBt(origin);
    btVector3 to = toBt(origin + dir * reach);
    AllRayHits all;
    w.world.rayTest(from, to, all);
    // Hits arrive in the broadphase's order, not by distance.
    std::sort(all.hits.begin(), all.hits.end(),
              [](const AllRayHits::Hit& a, const AllRayHits::Hit& b) { return a.fraction < b.fraction; });
    for (const auto& h : all.hits) {
        ColliderEntry* e = w.colliderOf(h.object, h.child);
        if (!e) continue;
        Collider* c = colliderComponent(e->id);
        // Skips what the ray starts in, so a ray cast from within a character's own capsule
        // reaches what lies beyond it.
        if (!c || c->contains(origin)) continue;
        // The fraction is of the capped reach: 0.25 of 100 is 25.
        hit.distance = h.fraction * reach;
        hit.point = origin + dir * hit.distance;
        hit.normal = h.normal.fuzzyZero() ? glm::vec3(0.0f) : toGlm(h.normal.normalized());
        hit.collider = Ref<Collider>(c);
        hit.transform = Ref<Transform>(c->transform());
        return true;
    }
    return false;
}

// Moves the capsule by sweeps instead of forces: first out of what it overlaps, then across with
// sliding, then up or down. `vertical` is a distance for this call, and `snap` lets it follow the
// ground down further than asked.
PhysicsWorld::CharacterMove PhysicsWorld::moveCharacter(CapsuleCollider& capsule, glm::vec3 horizontal, float vertical,
                                                        bool snap) {
    CharacterMove result;
    Impl& w = *impl_;
    w.syncIn(false);
    Transform& t = capsule.transform();
    auto it = w.colliderById.find(capsule.id());
    ColliderEntry* e = it == w.colliderById.end() ? nullptr : it->second;
    if (!finite(horizontal) || !std::isfinite(vertical)) return result;
    if (!e || !e->own || e->trigger) {
        // Not a solid collider of its own (a trigger, or part of a body): nothing stops it.
        t.setPosition(t.position() + horizontal + glm::vec3(0.0f, vertical, 0.0f));
        return result;
    }
    btCollisionObject* self = e->own.get();
    auto* shape = e->btShape.get();
    const btVector3 up(0.0f, 1.0f, 0.0f);
    btTransform pose = e->pose;
    // Held for the whole move, as nothing here turns the object; the end subtracts it to get back
    // from the capsule's centre to the object.
    btVector3 offset = pose.getOrigin() - toBt(t.position());  // the collider's centre from the object
    auto moveTo = [&](const btVector3& p) {
        pose.setOrigin(p);
        // Written to Bullet at once, because contactTest reads the pose from the object.
        self->setWorldTransform(pose);
    };
    auto sweep = [&](const btVector3& from, const btVector3& motion) {
        SweepHit cb(self, motion);
        btTransform a = pose, b = pose;
        a.setOrigin(from);
        b.setOrigin(from + motion);
        w.world.convexSweepTest(shape, a, b, cb, 0.0f);
        return cb;
    };

    // Out of anything it was put into.
    for (int i = 0; i < 4; ++i) {
        Penetration pen(self);
        w.world.contactTest(self, pen);
        if (pen.push.fuzzyZero()) break;
        moveTo(pose.getOrigin() + pen.push);
    }

    // Across, lifted by the skin so as not to scrape the ground, sliding along walls.
    btVector3 p = pose.getOrigin() + up * kSkin;
    btVector3 remaining = toBt(horizontal);
    // Each round handles one surface; the limit of four ends the move in a corner, where it could
    // bounce between walls without end.
    for (int i = 0; i < 4 && remaining.length2() > 1e-12f; ++i) {
        SweepHit hit = sweep(p, remaining);
        if (!hit.hasHit()) {
            p += remaining;
            break;
        }
        // Up to the contact, then off the surface by the skin, so the next sweep starts clear of
        // it.
        p += remaining * hit.m_closestHitFraction + hit.normal * kSkin;
        remaining *= 1.0f - hit.m_closestHitFraction;
        // Removes the part that goes into the wall. With 0.5 left along x and the normal (-0.707,
        // 0, 0.707), the dot product is -0.354 and (0.25, 0, 0.25) remains, along the wall.
        remaining -= hit.normal * remaining.dot(hit.normal);
    }

    // Then up or down, the skin given back.
    btScalar dy = static_cast<btScalar>(vertical) - kSkin;
    if (dy > 0.0f) {
        SweepHit hit = sweep(p, up * dy);
        if (hit.hasHit()) {
            p += up * (dy * hit.m_closestHitFraction) + hit.normal * kSkin;
            result.hitCeiling = true;
        } else {
            p += up * dy;
        }
    } else {
        // At rest with snap, 0.01 + 0.3 = 0.31 is searched: a step 0.2 lower is met after 0.21 and
        // followed down.
        btScalar reach = -dy + (snap ? kSnapDistance : 0.0f);
        SweepHit hit = sweep(p, -up * reach);
        btScalar travel = reach * hit.m_closestHitFraction;
        bool walkable = hit.hasHit() && hit.normal.y() > kWalkable;
        // Walkable ground counts anywhere within reach, anything steeper only within the fall
        // asked for. Snapping therefore does not pull a character onto a wall; it just falls by
        // its own amount.
        if (hit.hasHit() && (walkable || travel <= -dy)) {
            p -= up * travel;
            result.grounded = walkable;
        } else {
            p += up * dy;
        }
    }

    moveTo(p);
    // The entry, Bullet's object with its bounds, and the transform are all set to the new place,
    // so a query before the next step finds the capsule there.
    e->pose = pose;
    w.world.updateSingleAabb(self);
    t.setPosition(toGlm(p - offset));
    return result;
}

}  // namespace truant
