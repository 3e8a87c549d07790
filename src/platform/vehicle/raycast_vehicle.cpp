/*
 * Puts a four-wheeled Bullet ray-cast vehicle on a rigid body of the physics world. on() reuses or
 * builds the vehicle and stores it as the body entry's attachment, while find() just looks it up.
 * drive() sets the wheel forces and steering, which take effect when beforeStep() has Bullet cast
 * the wheel rays and push the chassis. wheel() reads the poses back. A changed set-up replaces the
 * vehicle, so a pointer from an earlier on() call must not be kept across one.
 */
#include "platform/vehicle/raycast_vehicle.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>

#include "platform/physics/bullet_world.h"
#include "platform/physics/rigidbody.h"

namespace truant {

namespace {

// Wheel rays meet solid colliders only: not the chassis itself, not triggers.
class WheelRays : public btVehicleRaycaster {
public:
    WheelRays(btCollisionWorld& world, const btCollisionObject* chassis) : world_(world), chassis_(chassis) {}

    // Bullet takes a non-null return as ground contact and works out the spring length from the
    // distance fraction.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Nearest : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* chassis;
            Nearest(const btVector3& a, const btVector3& b, const btCollisionObject* c)
                : ClosestRayResultCallback(a, b), chassis(c) {}
            // Rejecting an object here, rather than after the test, lets the ray go on to the
            // ground behind a trigger.
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return o != chassis && o->hasContactResponse();
            }
        } nearest(from, to, chassis_);
        world_.rayTest(from, to, nearest);
        if (!nearest.hasHit()) return nullptr;
        result.m_hitPointInWorld = nearest.m_hitPointWorld;
        // A near-zero normal cannot be normalised, so straight up stands in for it.
        result.m_hitNormalInWorld =
            nearest.m_hitNormalWorld.fuzzyZero() ? btVector3(0.0f, 1.0f, 0.0f) : nearest.m_hitNormalWorld.normalized();
        result.m_distFraction = nearest.m_closestHitFraction;
        return const_cast<btCollisionObject*>(nearest.m_collisionObject);
    }

private:
    btCollisionWorld& world_;
    const btCollisionObject* chassis_;
};

// Where the wheels hang so that, with the chassis's weight on the springs, they touch the
// ground level with the object's origin.
float connectionHeight(const VehicleSetup& s) {
    // Bullet scales spring force by chassis mass, so mass cancels out. If gravity were -10,
    // stiffness 25 would give a sag of 10 / 100 = 0.1; rest length 0.3 and radius 0.35 then put
    // the connection at 0.55.
    float sag = -PhysicsWorld::kGravity / (4.0f * std::max(s.suspensionStiffness, 1e-3f));
    return s.wheelRadius + std::max(s.suspensionRestLength - sag, 0.0f);
}

class BulletVehicle final : public RaycastVehicle, public BodyAttachment {
public:
    BulletVehicle(btCollisionWorld& world, btRigidBody& chassis, const VehicleSetup& s)
        : setup(s), chassis(&chassis), rays_(world, &chassis), vehicle_(tuning(s), &chassis, &rays_) {
        vehicle_.setCoordinateSystem(0, 1, 2);  // right x, up y, forward z
        const btVector3 down(0.0f, -1.0f, 0.0f), axle(-1.0f, 0.0f, 0.0f);
        const float y = connectionHeight(s);
        for (int i = 0; i < 4; ++i) {
            bool front = i < 2;
            // Even indices go to negative x and the first two to the front: with track 1.6 and
            // base 2.6, wheel 3 sits at x 0.8, z -1.3.
            float x = (i % 2 == 0 ? -0.5f : 0.5f) * s.trackWidth;
            float z = (front ? 0.5f : -0.5f) * s.wheelBase;
            btWheelInfo& w = vehicle_.addWheel(btVector3(x, y, z), down, axle, s.suspensionRestLength, s.wheelRadius,
                                               tuning(s), front);
            w.m_rollInfluence = s.rollInfluence;
        }
    }

    void beforeStep(btScalar step) override { vehicle_.updateVehicle(step); }
    // The constructor adds nothing to the world, so there is nothing to take out.
    void detach(btDiscreteDynamicsWorld&) override {}

    void drive(const VehicleDrive& d, float step) override {
        for (int i = 0; i < 4; ++i) {
            vehicle_.applyEngineForce(d.engineForce[static_cast<size_t>(i)], i);
            // Bullet's brake is the most the wheel may take off in one step.
            vehicle_.setBrake(d.brakeForce[static_cast<size_t>(i)] * step, i);
        }
        vehicle_.setSteeringValue(d.steering, 0);
        vehicle_.setSteeringValue(d.steering, 1);
    }

    WheelPose wheel(int index) override {
        WheelPose p;
        if (index < 0 || index >= vehicle_.getNumWheels()) return p;
        // False asks for the chassis's simulated transform instead of the interpolated one from
        // its motion state.
        vehicle_.updateWheelTransform(index, false);
        const btTransform& t = vehicle_.getWheelTransformWS(index);
        p.position = toGlm(t.getOrigin());
        p.rotation = toGlm(t.getRotation());
        p.onGround = vehicle_.getWheelInfo(index).m_raycastInfo.m_isInContact;
        return p;
    }

    // Kept with the chassis pointer so that on() can tell whether this vehicle still fits.
    const VehicleSetup setup;
    const btRigidBody* const chassis;

private:
    static btRaycastVehicle::btVehicleTuning tuning(const VehicleSetup& s) {
        btRaycastVehicle::btVehicleTuning t;
        t.m_suspensionStiffness = s.suspensionStiffness;
        t.m_suspensionCompression = s.suspensionCompression;
        t.m_suspensionDamping = s.suspensionDamping;
        t.m_frictionSlip = s.frictionSlip;
        // Bullet wants centimetres here: a rest length of 0.3 m gives 30, so the spring may travel
        // its whole length.
        t.m_maxSuspensionTravelCm = s.suspensionRestLength * 100.0f;
        t.m_maxSuspensionForce = 1e9f;  // never clipped: the springs carry any chassis
        return t;
    }

    // Must stay declared before vehicle_, which holds a pointer to it: members are built in this
    // order and destroyed in reverse.
    WheelRays rays_;
    btRaycastVehicle vehicle_;
};

}  // namespace

RaycastVehicle* RaycastVehicle::find(Rigidbody& body) {
    PhysicsWorld* world = PhysicsWorld::find();
    BodyEntry* e = world ? world->impl().bodyEntry(body) : nullptr;
    // The cast gives null for an attachment of another kind.
    return e ? dynamic_cast<BulletVehicle*>(e->attachment.get()) : nullptr;
}

RaycastVehicle* RaycastVehicle::on(Rigidbody& body, const VehicleSetup& setup) {
    PhysicsWorld::Impl& w = PhysicsWorld::current().impl();
    BodyEntry* e = w.bodyEntry(body);
    if (!e || !e->body) return nullptr;
    auto* v = dynamic_cast<BulletVehicle*>(e->attachment.get());
    if (v && v->setup == setup && v->chassis == e->body.get()) return v;
    // An attachment that no longer fits, of whatever kind, is detached from the world before the
    // new one takes its place.
    if (e->attachment) e->attachment->detach(w.world);
    auto made = std::make_unique<BulletVehicle>(w.world, *e->body, setup);
    v = made.get();
    e->attachment = std::move(made);
    return v;
}

}  // namespace truant
