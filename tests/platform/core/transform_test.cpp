// Transform maths and hierarchy.
#include <functional>
#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "support/harness.h"

namespace truant {
namespace {

using glm::vec3;
using TransformTest = testing::EngineTest;

::testing::AssertionResult near(vec3 actual, vec3 expected, float tolerance = 1e-4f) {
    // Each component has to differ by strictly less than the tolerance, so a NaN in any of them
    // fails the check. Angles are compared as plain numbers, without wrapping: 359.9999 does not
    // count as near 0.
    if (glm::all(glm::epsilonEqual(actual, expected, tolerance))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

TEST_F(TransformTest, EulerDegreesAndDirections) {
    struct Case {
        vec3 euler, forward, up, right;
    };
    // Positive yaw turns +Z towards +X, positive pitch tips it towards -Y. Traced for {90, 30, 0}:
    // the pitch takes forward to (0, -1, 0) and up to (0, 0, 1); the yaw then leaves forward alone
    // and turns up to (sin 30, 0, cos 30) = (0.5, 0, 0.866).
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  // turn right
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},  // pitch down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  // roll
        {{0, 270, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{90, 30, 0}, {0, -1, 0}, {0.5f, 0, 0.8660254f}, {0.8660254f, 0, -0.5f}},  // straight down, turned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.euler.x << " " << c.euler.y << " " << c.euler.z);
        Transform& t = make("T").transform();
        t.setEulerAngles(c.euler);
        EXPECT_TRUE(near(t.forward(), c.forward));
        EXPECT_TRUE(near(t.up(), c.up));
        EXPECT_TRUE(near(t.right(), c.right));
        // At a pitch of 90 yaw and roll turn about the same line, so many angle triples give the
        // same pose. The last case expects the one with the whole turn in yaw and a roll of 0.
        EXPECT_TRUE(near(t.eulerAngles(), c.euler, 1e-3f));
    }
    // Angles read back in [0, 360); the order is Z, then X, then Y.
    Transform& t = make("U").transform();
    t.setEulerAngles({-30, 45, 60});
    EXPECT_TRUE(near(t.eulerAngles(), {330, 45, 60}, 1e-3f));
    // The rightmost factor acts first. Roll leaves (0, 0, 1) where it is, the pitch of -30 lifts
    // it to (0, 0.5, 0.866), and the yaw of 45 swings that to (0.612, 0.5, 0.612).
    EXPECT_TRUE(near(t.rotation() * vec3(0, 0, 1), quatFromEuler({0, 45, 0}) * quatFromEuler({-30, 0, 0}) *
                                                       quatFromEuler({0, 0, 60}) * vec3(0, 0, 1)));
}

TEST_F(TransformTest, LocalAndWorldPoseFollowTheParent) {
    GameObject& parent = make("Parent");
    GameObject& child = make("Child", &parent);
    Transform& p = parent.transform();
    Transform& c = child.transform();
    p.setPosition({10, 0, 0});
    p.setEulerAngles({0, 90, 0});
    p.setLocalScale({2, 2, 2});
    c.setLocalPosition({0, 0, 1});
    EXPECT_TRUE(near(c.position(), {12, 0, 0}));  // one unit ahead, scaled by 2
    EXPECT_TRUE(near(c.forward(), {1, 0, 0}));
    EXPECT_TRUE(near(c.lossyScale(), {2, 2, 2}));
    // The world setter has to undo the parent's pose: less the parent's position this is (0, 0,
    // -4), turned back by 90 degrees (4, 0, 0), and divided by the scale of 2 it gives the local
    // (2, 0, 0).
    c.setPosition({10, 0, -4});
    EXPECT_TRUE(near(c.localPosition(), {2, 0, 0}));
    // No rotation in the world under a parent yawed by 90 needs a local yaw of -90, which reads
    // back as 270.
    c.setRotation(quatFromEuler({0, 0, 0}));
    EXPECT_TRUE(near(c.localEulerAngles(), {0, 270, 0}, 1e-3f));
    EXPECT_TRUE(near(p.inverseTransformPoint(p.transformPoint({1, 2, 3})), {1, 2, 3}));
}

// The world pose worked out from every local pose up the chain, from scratch.
glm::mat4 chainMatrix(const Transform& t) {
    // Scale acts first, then rotation, then translation. Only local getters are used, so a stale
    // world pose in the Transform cannot leak into the expected value.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                  glm::scale(glm::mat4(1.0f), t.localScale());
    return t.parent() ? chainMatrix(*t.parent()) * m : m;
}

TEST_F(TransformTest, WorldPoseFollowsEveryChangeAboveIt) {
    GameObject& top = make("Top");
    GameObject& middle = make("Middle", &top);
    GameObject& other = make("Other");
    GameObject& leaf = make("Leaf", &middle);
    other.transform().setPosition({-3, 1, 0});
    leaf.transform().setLocalPosition({0, 0, 1});
    middle.transform().setLocalPosition({1, 0, 0});
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes add up: each one starts from the hierarchy the ones before it left, so their
    // order matters. A new entry alters the state that the later ones run on.
    const Change changes[] = {
        {"top moved",
         [&] {
             top.transform().setPosition({4, 0, 0});
         }},
        {"top turned",
         [&] {
             top.transform().setEulerAngles({0, 90, 0});
         }},
        {"top scaled",
         [&] {
             top.transform().setLocalScale({2, 2, 2});
         }},
        {"middle turned about its own axes",
         [&] {
             middle.transform().rotate({30, 0, 0});
         }},
        {"middle moved under another parent", [&] { middle.transform().setParent(&other.transform(), false); }},
        {"the new parent moved",
         [&] {
             // The local pose was kept when the middle changed parent, so the leaf now hangs below
             // this object and has to follow it instead of the top.
             other.transform().setLocalPosition({0, 5, 0});
         }},
        {"middle made a root", [&] { middle.transform().setParent(nullptr, true); }},
        {"the leaf placed in the world",
         [&] {
             // Here the leaf's own local pose is what changes: the setter must derive it from the
             // middle's pose so that the chain multiplies out to (7, 7, 7) again.
             leaf.transform().setPosition({7, 7, 7});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        (void)leaf.transform().position();  // read before the change
        // The read just before gives the leaf a worked-out pose that this change must invalidate.
        // Without that read, a missing invalidation could go unnoticed.
        c.apply();
        const Transform& t = leaf.transform();
        glm::mat4 expected = chainMatrix(t);
        // Column 3 of the matrix is the translation. Columns 0 to 2 are the axes multiplied by the
        // scale, so forward is normalized and the column lengths give the scale.
        EXPECT_TRUE(near(t.position(), vec3(expected[3])));
        EXPECT_TRUE(near(t.forward(), glm::normalize(vec3(expected[2]))));
        EXPECT_TRUE(near(t.lossyScale(), {glm::length(vec3(expected[0])), glm::length(vec3(expected[1])),
                                          glm::length(vec3(expected[2]))}));
    }
}

// A change marks the subtree below it stale, and stops where it finds one stale already:
// poses read part of the way down in between must not hide a later change from below.
TEST_F(TransformTest, WorldPoseFollowsChangesWithReadsPartOfTheWayDown) {
    GameObject& top = make("Top");
    GameObject& middle = make("Middle", &top);
    GameObject& leaf = make("Leaf", &middle);
    leaf.transform().setLocalPosition({0, 0, 1});
    (void)leaf.transform().position();
    middle.transform().setLocalPosition({1, 0, 0});
    (void)middle.transform().position();  // the middle holds again, the leaf is still stale
    // The middle is up to date and the leaf is not, so the marking must still get through the
    // middle. The leaf then adds up to (0, 5, 0) + (1, 0, 0) + (0, 0, 1).
    top.transform().setPosition({0, 5, 0});
    EXPECT_TRUE(near(leaf.transform().position(), {1, 5, 1}));
    top.transform().setLocalScale({2, 2, 2});
    (void)top.transform().position();
    // Now the middle is still stale from the scaling while the top has been read. The leaf comes
    // to (0, 5, 0) + 2 * (0, 0, 1) = (0, 5, 2).
    middle.transform().setLocalPosition({0, 0, 0});
    EXPECT_TRUE(near(leaf.transform().position(), {0, 5, 2}));
    EXPECT_TRUE(near(leaf.transform().lossyScale(), {2, 2, 2}));
}

TEST_F(TransformTest, RotateAboutOwnAxesOrTheWorlds) {
    Transform& t = make("T").transform();
    t.setEulerAngles({0, 0, 90});  // rolled: its own up is the world's -X
    t.rotate({0, 90, 0}, Space::Self);
    EXPECT_TRUE(near(t.forward(), {0, 1, 0}));  // turned about its own up
    // Rotations accumulate, so the roll is set afresh before the same turn is tried in the other
    // space.
    t.setEulerAngles({0, 0, 90});
    t.rotate({0, 90, 0}, Space::World);
    EXPECT_TRUE(near(t.forward(), {1, 0, 0}));  // turned about the world's up
}

TEST_F(TransformTest, RotateAroundAPointTurnsPositionAndOrientation) {
    Transform& t = make("T").transform();
    t.setPosition({1, 0, 0});
    // The offset from the point, (1, 0, 0), turns with the same yaw as the orientation and becomes
    // (0, 0, -1).
    t.rotateAround({0, 0, 0}, {0, 1, 0}, 90);
    EXPECT_TRUE(near(t.position(), {0, 0, -1}));
    EXPECT_TRUE(near(t.forward(), {1, 0, 0}));
    t.rotateAround({0, 0, 0}, {0, 0, 0}, 90);  // no axis: nothing moves
    EXPECT_TRUE(near(t.position(), {0, 0, -1}));
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
    Transform& t = make("T").transform();
    t.setPosition({1, 1, 1});
    t.lookAt({1, 1, 5});
    EXPECT_TRUE(near(t.forward(), {0, 0, 1}));
    EXPECT_TRUE(near(t.up(), {0, 1, 0}));
    // The offset to the target is (3, 4, 0) with length 5, hence the forward of (0.6, 0.8, 0).
    t.lookAt({4, 5, 1});
    EXPECT_TRUE(near(t.forward(), {0.6f, 0.8f, 0}));
    EXPECT_NEAR(glm::dot(t.right(), vec3(0, 1, 0)), 0.0f, 1e-5f);  // kept level
    t.lookAt({1, 9, 1});                                           // straight up: still a valid orientation
    EXPECT_TRUE(near(t.forward(), {0, 1, 0}));
    // Looking along the world's up leaves no sideways direction to derive from the two; a zero or
    // NaN axis would fail this length check.
    EXPECT_NEAR(glm::length(t.up()), 1.0f, 1e-5f);
    t.lookAt({1, 1, 1});  // at itself: unchanged
    EXPECT_TRUE(near(t.forward(), {0, 1, 0}));
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    GameObject& parent = make("Parent");
    parent.transform().setPosition({5, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& a = make("A");
    a.transform().setPosition({1, 2, 3});
    a.transform().setEulerAngles({0, 30, 0});
    a.transform().setParent(&parent.transform(), true);
    EXPECT_TRUE(near(a.transform().position(), {1, 2, 3}));
    EXPECT_TRUE(near(a.transform().eulerAngles(), {0, 30, 0}, 1e-3f));
    // Under a parent scaled by 2, the local scale must become 0.5 for the world scale to stay 1.
    EXPECT_TRUE(near(a.transform().lossyScale(), {1, 1, 1}));

    GameObject& b = make("B");
    b.transform().setPosition({1, 0, 0});
    b.transform().setParent(&parent.transform(), false);
    EXPECT_TRUE(near(b.transform().localPosition(), {1, 0, 0}));
    // The kept local (1, 0, 0) is scaled to (2, 0, 0), turned by the parent's yaw to (0, 0, -2)
    // and moved by 5 along x.
    EXPECT_TRUE(near(b.transform().position(), {5, 0, -2}));

    a.transform().setParent(nullptr);  // back to a root, same world pose
    EXPECT_TRUE(near(a.transform().position(), {1, 2, 3}));
    // An object made a root again goes to the end of the root list, here behind B, which was
    // created after it.
    EXPECT_EQ(engine.roots().back(), a.id());
    // B is already below this parent, so the call would close a loop in the hierarchy and must be
    // refused.
    EXPECT_THROW(parent.transform().setParent(&b.transform()), std::invalid_argument);
}

TEST_F(TransformTest, SetParentUnderAnInactiveObjectDeactivates) {
    GameObject& off = make("Off");
    off.setActive(false);
    GameObject& a = make("A");
    a.transform().setParent(&off.transform());
    EXPECT_FALSE(a.activeInHierarchy());
    // A's own active flag was never changed; only the inactive parent held it back, so leaving
    // that parent is enough.
    a.transform().setParent(nullptr);
    EXPECT_TRUE(a.activeInHierarchy());
}

TEST_F(TransformTest, ChildrenByIndexAndNameRootAndSiblingIndex) {
    GameObject& root = make("Root");
    GameObject& a = make("A", &root);
    GameObject& b = make("B", &root);
    GameObject& deep = make("Deep", &b);
    Transform& r = root.transform();
    EXPECT_EQ(r.childCount(), 2);
    EXPECT_EQ(&r.child(1), &b.transform());
    EXPECT_EQ(r.find("A"), &a.transform());
    EXPECT_EQ(r.find("Deep"), nullptr);  // direct children only
    EXPECT_EQ(&deep.transform().root(), &r);
    EXPECT_EQ(b.transform().siblingIndex(), 1);
    // Descendants at any depth count, unlike in find(): Deep is a grandchild of the root.
    EXPECT_TRUE(deep.transform().isChildOf(r));
    b.transform().setSiblingIndex(0);
    EXPECT_EQ(&r.child(0), &b.transform());
    EXPECT_EQ(a.transform().siblingIndex(), 1);
    EXPECT_EQ(deep.path(), "Root/B/Deep");
    EXPECT_THROW(r.child(2), MissingReference);
    EXPECT_THROW(r.child(-1), MissingReference);
}

}  // namespace
}  // namespace truant
