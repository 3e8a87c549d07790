// The physics step: bodies under gravity, forces and drag, teleports, the trigger rules,
// and ray casts.
#include "platform/physics/physics_world.h"

#include <functional>

#include "platform/core/registration.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace truant {
namespace {

using testing::EngineTest;

// Used as the length of a frame so that it holds exactly one physics step. The force and drag
// tests write the same 0.02 into their expected values, so a change here must be made there too.
constexpr double kStep = 0.02;

// Writes every trigger notification it gets: "<own object> enter <other object>".
std::vector<std::string> triggerLog;

struct TriggerProbe : Component {
    // The line goes to one log shared by all probes, so its order is the order in which the
    // objects were told, and the tests compare that order exactly.
    void note(const char* what, Collider& other) {
        triggerLog.push_back(gameObject().name() + " " + what + " " + other.gameObject().name());
    }
    void onTriggerEnter(Collider& other) override { note("enter", other); }
    void onTriggerStay(Collider& other) override { note("stay", other); }
    void onTriggerExit(Collider& other) override { note("exit", other); }
};

// Switches its own collider off as soon as something enters.
struct SwitchOffOnEnter : Component {
    // The change is made from inside the notification, while the world is still handing out the
    // rest for the same pair. The object needs a BoxCollider, since the result is used without a
    // check.
    void onTriggerEnter(Collider&) override { getComponent<BoxCollider>()->setEnabled(false); }
};

REGISTER_COMPONENT(TriggerProbe) {}
REGISTER_COMPONENT(SwitchOffOnEnter) {}

class PhysicsTest : public EngineTest {
protected:
    // The log outlives each test, so it is emptied here; otherwise lines from an earlier test
    // would turn up in the first comparison of the next.
    PhysicsTest() { triggerLog.clear(); }

    // The position is the centre of the box, not its underside: a ground at y -0.5 with height 1
    // has its top at y 0.
    GameObject& box(const std::string& name, glm::vec3 at, glm::vec3 size, bool trigger = false) {
        GameObject& o = make(name);
        o.transform().setPosition(at);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }
    Rigidbody& body(GameObject& o, bool gravity = true) {
        auto& rb = o.addComponent<Rigidbody>();
        rb.useGravity = gravity;
        return rb;
    }
    // One frame of exactly one physics step.
    void physicsStep() { step(kStep); }
    // Hands over the lines and leaves the log empty, so each comparison sees only what was sent
    // since the last call.
    std::vector<std::string> takeTriggers() { return std::exchange(triggerLog, {}); }

    // A change made by code, and how far along +z from the origin a ray then meets the
    // collider it moved.
    struct PlaceChange {
        const char* what;
        std::function<void()> apply;
        float distance;
    };
    // Each change in turn: a query right after it, then one after a step, see it.
    template <size_t N>
    void expectEachSeenAlongZ(const PlaceChange (&changes)[N]) {
        // The changes add up: each starts from the state the ones before it left, so reordering
        // them or putting one in between alters the distances expected later. A miss ends this
        // helper at once, and with it the remaining changes.
        for (const PlaceChange& c : changes) {
            SCOPED_TRACE(c.what);
            c.apply();
            // The first pass asks before any step has run, so the query itself has to pick up the
            // change. The second asks after a step, which must neither lose the change nor undo
            // it.
            for (int pass = 0; pass < 2; ++pass) {
                RaycastHit hit;
                ASSERT_TRUE(PhysicsWorld::current().raycast({0, 0, 0}, {0, 0, 1}, 50.0f, hit));
                EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
                physicsStep();
            }
        }
    }
};

TEST_F(PhysicsTest, GravityAndTheClock) {
    GameObject& ball = make("Ball");
    ball.transform().setPosition({0, 10, 0});
    ball.addComponent<SphereCollider>();
    Rigidbody& rb = body(ball);
    // Fifty steps of 0.02 s make one second, hence a speed of 9.81. The fall is about 4.9 m; the
    // bound of 4.8 also leaves room for the error of stepping, which gives 4.81 m or 5.00 m
    // depending on whether position or velocity is advanced first.
    for (int i = 0; i < 50; ++i) physicsStep();
    EXPECT_NEAR(rb.velocity.y, -9.81f, 1e-3f);
    EXPECT_NEAR(rb.speed(), 9.81f, 1e-3f);
    EXPECT_LT(ball.transform().position().y, 10.0f - 4.8f);
    // A paused game has no physics steps.
    engine.setTimeScale(0.0);
    // The comparison below is exact, with no tolerance, because a body that takes no step must not
    // move at all.
    glm::vec3 before = ball.transform().position();
    runFor(1.0);
    EXPECT_EQ(ball.transform().position(), before);
    // Gravity switched off at run time: the body keeps its velocity.
    engine.setTimeScale(1.0);
    rb.useGravity = false;
    // One more step under gravity would have made this about -10.01, well outside the tolerance.
    physicsStep();
    EXPECT_NEAR(rb.velocity.y, -9.81f, 1e-3f);
}

TEST_F(PhysicsTest, ForceModesAndDrag) {
    struct Case {
        ForceMode mode;
        float expectAtOnce;     // velocity x right after addForce
        float expectAfterStep;  // ... and after one step
    };
    // Mass 2, a push of 10 along x, no gravity.
    for (Case c :
         {Case{ForceMode::force, 0.0f, 10.0f * 0.02f / 2.0f}, Case{ForceMode::acceleration, 0.0f, 10.0f * 0.02f},
          Case{ForceMode::impulse, 5.0f, 5.0f}, Case{ForceMode::velocityChange, 10.0f, 10.0f}}) {
        SCOPED_TRACE(enumName(c.mode));
        GameObject& o = make(enumName(c.mode));
        Rigidbody& rb = body(o, false);
        rb.mass = 2.0f;
        physicsStep();
        rb.addForce({10, 0, 0}, c.mode);
        EXPECT_FLOAT_EQ(rb.velocity.x, c.expectAtOnce);
        physicsStep();
        EXPECT_NEAR(rb.velocity.x, c.expectAfterStep, 1e-5f);
        physicsStep();  // a force acts in one step only
        EXPECT_NEAR(rb.velocity.x, c.expectAfterStep, 1e-5f);
    }

    GameObject& slowed = make("Slowed");
    Rigidbody& rb = body(slowed, false);
    rb.drag = 1.0f;
    rb.velocity = {10, 0, 0};
    physicsStep();
    // Drag divides the velocity by 1 + drag * step, here 1.02, giving 9.8039. Multiplying by 1 -
    // 0.02 instead would give 9.8 and fail at this tolerance. After ten steps the divisor is 1.02
    // to the tenth, which leaves about 8.20.
    EXPECT_NEAR(rb.velocity.x, 10.0f / 1.02f, 1e-4f);
    for (int i = 0; i < 9; ++i) physicsStep();
    EXPECT_NEAR(rb.velocity.x, 10.0f / std::pow(1.02f, 10.0f), 1e-3f);
    EXPECT_FLOAT_EQ(make("Defaults").addComponent<Rigidbody>().angularDrag, 0.05f);
}

TEST_F(PhysicsTest, BodiesRestOnCollidersAndTeleportsTakeEffectAtTheNextStep) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& crate = box("Crate", {0, 2, 0}, {1, 1, 1});
    Rigidbody& rb = body(crate);
    // The crate falls 1.5 m in about 0.55 s, so most of the three seconds are for settling. Its
    // centre comes to rest half its height above the ground's top at y 0.
    runFor(3.0);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    EXPECT_LT(rb.speed(), 0.05f);

    // Placed by code: there at the next step, with its velocity kept.
    crate.transform().setPosition({5, 0.5f, 5});
    // In one step a velocity of 1 adds 0.02 to x, so 5.02 shows that both the new place and the
    // velocity were used; a teleport that dropped the velocity would leave 5.0, outside the
    // tolerance.
    rb.velocity = {1, 0, 0};
    physicsStep();
    EXPECT_NEAR(crate.transform().position().x, 5.02f, 0.005f);
    EXPECT_NEAR(crate.transform().position().z, 5.0f, 0.005f);

    // Kinematic: it stays where code puts it and is not pulled down.
    rb.isKinematic = true;
    crate.transform().setPosition({0, 4, 0});
    // A falling body would drop more than a metre in this time, so the exact comparison shows that
    // the steps leave a kinematic body alone.
    runFor(0.5);
    EXPECT_EQ(crate.transform().position(), glm::vec3(0, 4, 0));
    // Dynamic again: it falls back to the ground.
    rb.isKinematic = false;
    // The drop from y 4 to the resting height is 3.5 m and takes about 0.85 s, leaving over a
    // second to settle.
    runFor(2.0);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, CollidersBelowABodyMoveWithIt) {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& cart = make("Cart");
    cart.transform().setPosition({0, 3, 0});
    // The cart has a body but no collider of its own. Only the wheel's sphere, one metre below it,
    // can meet the ground, so the cart stops at 0.5 + 1 = 1.5; if the child's collider were not
    // part of the body, the cart would fall through.
    body(cart);
    GameObject& wheel = make("Wheel", &cart);
    wheel.transform().setLocalPosition({0, -1, 0});
    wheel.addComponent<SphereCollider>().radius = 0.5f;
    runFor(3.0);
    // The child's sphere carries the cart: its centre rests half a metre up.
    EXPECT_NEAR(wheel.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(cart.transform().position().y, 1.5f, 0.03f);
}

TEST_F(PhysicsTest, TriggersAreToldOfEnterStayAndExit) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone.addComponent<TriggerProbe>();
    GameObject& walker = box("Walker", {-5, 0, 0}, {0.5f, 0.5f, 0.5f});
    walker.addComponent<TriggerProbe>();
    physicsStep();
    EXPECT_EQ(takeTriggers(), std::vector<std::string>{});

    // Neither object has a Rigidbody: moving the transform is enough for the next step to find the
    // overlap. The zone reaches 1 m from its centre, so the walker is well clear at x -5 and
    // wholly inside at 0.
    walker.transform().setPosition({0, 0, 0});
    physicsStep();
    EXPECT_EQ(takeTriggers(), (std::vector<std::string>{"Zone enter Walker", "Walker enter Zone"}));
    physicsStep();
    EXPECT_EQ(takeTriggers(), (std::vector<std::string>{"Zone stay Walker", "Walker stay Zone"}));
    // Two fixed steps in one frame: two stays each.
    step(2 * kStep);
    EXPECT_EQ(takeTriggers().size(), 4u);

    walker.transform().setPosition({5, 0, 0});
    physicsStep();
    EXPECT_EQ(takeTriggers(), (std::vector<std::string>{"Zone exit Walker", "Walker exit Zone"}));
    // Not in a paused game.
    walker.transform().setPosition({0, 0, 0});
    engine.setTimeScale(0.0);
    runFor(0.5);
    EXPECT_EQ(takeTriggers(), std::vector<std::string>{});
}

TEST_F(PhysicsTest, AColliderThatGoesAwaySendsNoExitAndEntersAgainWhenItComesBack) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone.addComponent<TriggerProbe>();
    GameObject& walker = box("Walker", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    walker.addComponent<TriggerProbe>();
    // The two overlap from the start. This step reports the first enter, which is thrown away so
    // that each case below begins with a known overlap and an empty log.
    physicsStep();
    takeTriggers();

    struct Case {
        const char* name;
        std::function<void()> away, back;
    };
    auto* collider = walker.getComponent<BoxCollider>().get();
    std::vector<Case> cases = {
        {"collider disabled", [&] { collider->setEnabled(false); }, [&] { collider->setEnabled(true); }},
        {"object deactivated", [&] { walker.setActive(false); }, [&] { walker.setActive(true); }},
        {"trigger's object deactivated", [&] { zone.setActive(false); }, [&] { zone.setActive(true); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.away();
        // The log is not emptied during the steps apart, so an exit sent in either of them would
        // show up as an extra line in the comparison after the return.
        physicsStep();
        physicsStep();
        c.back();
        physicsStep();
        EXPECT_EQ(takeTriggers(), (std::vector<std::string>{"Zone enter Walker", "Walker enter Zone"}));
    }
    // Off and on again between two steps: it went away all the same.
    collider->setEnabled(false);
    collider->setEnabled(true);
    physicsStep();
    EXPECT_EQ(takeTriggers(), (std::vector<std::string>{"Zone enter Walker", "Walker enter Zone"}));

    engine.destroy(walker);
    // The walker still takes part in this step and may send a stay, so those lines are dropped.
    // Only the next step shows that nothing more is sent, exits included, and that no pair is left
    // over.
    physicsStep();  // removed at the end of this frame, after its step
    takeTriggers();
    physicsStep();
    EXPECT_EQ(takeTriggers(), std::vector<std::string>{});
    EXPECT_EQ(PhysicsWorld::current().overlapCount(), 0u);
}

TEST_F(PhysicsTest, AColliderSwitchedOffInsideEnterGetsNothingMore) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    // This component is added before the probe, so it is told first and the collider is already
    // off when the probe's turn comes. Neither the zone's probe nor the walker's may then hear of
    // the enter, and the second step may bring no stay or exit.
    zone.addComponent<SwitchOffOnEnter>();
    zone.addComponent<TriggerProbe>();  // after the one that switches the collider off
    GameObject& walker = box("Walker", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    walker.addComponent<TriggerProbe>();
    physicsStep();
    physicsStep();
    EXPECT_EQ(takeTriggers(), std::vector<std::string>{});
}

TEST_F(PhysicsTest, WhatMeetsWhat) {
    struct Case {
        const char* name;
        bool firstTrigger, secondTrigger;
        bool firstBody, sameObject;
        bool reported;
    };
    for (Case c : {Case{"trigger and a fixed collider", true, false, false, false, true},
                   Case{"two triggers", true, true, false, false, true},
                   Case{"trigger and a body", true, false, true, false, true},
                   Case{"two solid colliders", false, false, false, false, false},
                   Case{"two colliders of one object", true, false, false, true, false}}) {
        SCOPED_TRACE(c.name);
        // Each case gets an engine of its own, so colliders from earlier cases cannot overlap with
        // these. The fixture empties the log only once per test, hence the clear by hand.
        Engine fresh;
        triggerLog.clear();
        GameObject& a = fresh.createObject("A");
        auto& ca = a.addComponent<BoxCollider>();
        ca.isTrigger = c.firstTrigger;
        a.addComponent<TriggerProbe>();
        // Gravity is off so that the body stays where it overlaps the other collider.
        if (c.firstBody) a.addComponent<Rigidbody>().useGravity = false;
        GameObject& b = c.sameObject ? a : fresh.createObject("B");
        auto& cb = b.addComponent<SphereCollider>();
        cb.isTrigger = c.secondTrigger;
        if (!c.sameObject) b.addComponent<TriggerProbe>();
        fresh.frame(kStep);
        fresh.frame(kStep);
        // Only whether anything was logged is compared, not which lines or how many; the other
        // tests cover their content and order.
        EXPECT_EQ(!triggerLog.empty(), c.reported);
    }
}

TEST_F(PhysicsTest, ATeleportAcrossATriggerIsAnExit) {
    box("Zone", {0, 0, 0}, {0.2f, 4, 4}, true).addComponent<TriggerProbe>();
    GameObject& walker = make("Walker");
    walker.addComponent<SphereCollider>().radius = 0.25f;
    // The zone is 0.2 thick, from x -0.1 to 0.1, and the sphere spans -0.45 to 0.05, so they
    // overlap. Only the zone carries a probe, which is why each event gives one line.
    walker.transform().setPosition({-0.2f, 0, 0});
    physicsStep();
    physicsStep();
    EXPECT_EQ(takeTriggers(), (std::vector<std::string>{"Zone enter Walker", "Zone stay Walker"}));
    // Straight through to just beyond it: apart, though their bounds still touch.
    walker.transform().setPosition({0.36f, 0, 0});
    physicsStep();
    physicsStep();
    EXPECT_EQ(takeTriggers(), std::vector<std::string>{"Zone exit Walker"});
}

TEST_F(PhysicsTest, ACollidersPlaceFollowsItsObjectItsParentsAndItsCentre) {
    GameObject& holder = make("Holder");
    GameObject& wall = box("Wall", {0, 0, 0}, {1, 1, 1});
    wall.transform().setParent(&holder.transform(), false);
    wall.transform().setLocalPosition({0, 0, 5});
    // Distances run to the near face. The parent at 2 puts the centre at 7, less 0.5. Scaling z by
    // 2 puts it at 2 + 2 * 5 = 12 with a half depth of 1, so 11. The centre offset is scaled as
    // well, -1 to -2, giving 9. Last, the object at 5 less that offset and half depth gives 2.
    const PlaceChange changes[] = {
        {"as placed", [] {}, 4.5f},
        {"the parent moved",
         [&] {
             holder.transform().setPosition({0, 0, 2});
         },
         6.5f},
        {"the parent scaled",
         [&] {
             holder.transform().setLocalScale({1, 1, 2});
         },
         11.0f},
        {"the centre moved",
         [&] {
             wall.getComponent<BoxCollider>()->center = {0, 0, -1};
         },
         9.0f},
        {"the object moved",
         [&] {
             wall.transform().setPosition({0, 0, 5});
         },
         2.0f},
    };
    expectEachSeenAlongZ(changes);
}

// The world looks again only at colliders whose object, or something above it, changed
// since it last looked: every kind of change must still reach it, before a step too.
TEST_F(PhysicsTest, QueriesAndStepsSeeEveryChangeOfAColliderAndAboveIt) {
    GameObject& top = make("Top");
    GameObject& middle = make("Middle", &top);
    GameObject& other = make("Other");
    other.transform().setPosition({0, 0, 10});
    GameObject& wall = box("Wall", {0, 0, 0}, {1, 1, 1});
    wall.transform().setParent(&middle.transform(), false);
    wall.transform().setLocalPosition({0, 0, 5});
    auto& collider = *wall.getComponent<BoxCollider>();
    // The nearest face is at top + local z - 0.5 at first: 1 + 5 - 0.5 = 5.5, then 3 + 4 - 0.5 =
    // 6.5. Under the other parent the local 4 is kept: 10 + 4 - 0.5 = 13.5. A depth of 3 makes the
    // half depth 1.5, so 12.5, then 10 + 1 - 1.5 = 9.5 and 20 + 1 - 1.5 = 19.5.
    const PlaceChange changes[] = {
        {"as placed", [] {}, 4.5f},
        {"the grandparent moved",
         [&] {
             top.transform().setPosition({0, 0, 1});
         },
         5.5f},
        {"itself, then the grandparent",
         [&] {
             wall.transform().setLocalPosition({0, 0, 4});
             top.transform().setPosition({0, 0, 3});
         },
         6.5f},
        {"the parent read, then the grandparent moved",
         [&] {
             (void)middle.transform().position();
             // Reading the parent's position first must not keep this later move from reaching the
             // wall two levels below.
             top.transform().setPosition({0, 0, 2});
         },
         5.5f},
        {"moved under another parent", [&] { wall.transform().setParent(&other.transform(), false); }, 13.5f},
        {"resized",
         [&] {
             collider.size = {1, 1, 3};
         },
         12.5f},
        {"switched off, moved, switched on",
         [&] {
             collider.setEnabled(false);
             wall.transform().setLocalPosition({0, 0, 1});
             collider.setEnabled(true);
         },
         9.5f},
        {"its object deactivated, its parent moved, activated",
         [&] {
             wall.setActive(false);
             other.transform().setPosition({0, 0, 20});
             wall.setActive(true);
         },
         19.5f},
    };
    expectEachSeenAlongZ(changes);
}

// Moved colliders wait on the tree's list for the next sync; while the game is paused
// none comes, and colliders made, moved and removed must not pile up there.
TEST_F(PhysicsTest, MovedCollidersOfAPausedGameDoNotPileUp) {
    box("Ground", {0, -1, 0}, {10, 1, 10});
    physicsStep();
    engine.setTimeScale(0.0);
    for (int i = 0; i < 500; ++i) {
        GameObject& o = box("Crate", {0, 0, 0}, {1, 1, 1});
        o.transform().setPosition({0, 1, static_cast<float>(i)});
        engine.destroy(o);
        step();
    }
    // Each crate is destroyed in the frame that made it, so the object count stays small and the
    // bound lies far below the 500 entries that one leftover per crate would give.
    EXPECT_LE(engine.tree().movedPoses().size(), 2 * engine.tree().objectCount() + 64);
}

TEST_F(PhysicsTest, ACharacterIsStoppedByAColliderOnlyWhileItIsSolid) {
    GameObject& wall = box("Wall", {0, 1, 3}, {4, 2, 1});
    auto& collider = *wall.getComponent<BoxCollider>();
    GameObject& walker = make("Walker");
    auto& capsule = walker.addComponent<CapsuleCollider>();
    capsule.center = {0, 1, 0};
    capsule.radius = 0.4f;
    PhysicsWorld& world = PhysicsWorld::current();
    const bool solid[] = {true, false, true};
    // The third round makes the wall solid again, so the change is checked both ways. The wall's
    // near face is at z 2.5 and the capsule's radius is 0.4, so a solid wall stops it near 2.1,
    // while a trigger lets it go the full 5. No step runs between the switch and the move.
    for (bool isSolid : solid) {
        SCOPED_TRACE(isSolid ? "solid" : "a trigger");
        walker.transform().setPosition({0, 0.01f, 0});
        collider.isTrigger = !isSolid;
        world.moveCharacter(capsule, {0, 0, 5}, 0.0f, false);
        if (isSolid)
            EXPECT_NEAR(walker.transform().position().z, 2.1f, 0.05f);
        else
            EXPECT_NEAR(walker.transform().position().z, 5.0f, 1e-3f);
    }
}

TEST_F(PhysicsTest, RaysHitTheNearestColliderTheyDoNotStartIn) {
    box("Near", {0, 0, 5}, {1, 1, 1}, true);
    box("Far", {0, 0, 10}, {1, 1, 1});
    GameObject& around = make("Around");
    // The sphere encloses the origin, so the rays that start there must pass over it and go on to
    // what lies beyond.
    around.addComponent<SphereCollider>().radius = 2.0f;
    RaycastHit hit;
    PhysicsWorld& world = PhysicsWorld::current();

    ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 20.0f, hit));
    EXPECT_EQ(hit.transform->gameObject().name(), "Near");  // triggers count
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.collider->gameObject().name(), "Near");

    // The direction need not have length 1. Far's near face is at 9.5, which is 2.5 from this
    // start, so the ray of length 2 below falls short.
    ASSERT_TRUE(world.raycast({0, 0, 7}, {0, 0, 2}, 20.0f, hit));
    EXPECT_EQ(hit.transform->gameObject().name(), "Far");
    EXPECT_FALSE(world.raycast({0, 0, 7}, {0, 0, 1}, 2.0f, hit));  // too short
    // A miss clears the result, so the collider found by the call before it does not linger in the
    // same variable.
    EXPECT_FALSE(hit.transform);
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 1, 0}, 20.0f, hit));  // only the sphere it starts in
    ASSERT_TRUE(world.raycast({0, 5, 0}, {0, -1, 0}, 20.0f, hit));
    EXPECT_EQ(hit.transform->gameObject().name(), "Around");
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    // A zero direction counts as a miss.
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 0}, 20.0f, hit));

    // Where code just put a collider, before any step.
    make("Sideways").transform().setPosition({3, 0, 0});
    box("Moved", {30, 0, 0}, {1, 1, 1}).transform().setPosition({0, 0, 3});
    // The ray starts just outside the sphere's radius of 2 and short of the moved box's face at
    // 2.5. Had the query used the box's old place at x 30, it would have hit Near instead.
    ASSERT_TRUE(world.raycast({0, 0, 2.2f}, {0, 0, 1}, 20.0f, hit));
    EXPECT_EQ(hit.transform->gameObject().name(), "Moved");
}

}  // namespace
}  // namespace truant
