// The navigation world: what the mesh is built from, agents walking around walls, to
// destinations off the mesh or out of reach, pausing, teleports, stopping, braking,
// avoiding each other, and building again only when asked.
#include "platform/navigation/navigation_world.h"

#include <recastnavigation/DetourNavMesh.h>

#include "platform/character/character_motor.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_settings.h"
#include "platform/navigation/walkable_surface.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_files.h"
#include "support/harness.h"

#include <fstream>

namespace truant {
namespace {

using testing::EngineTest;

class NavigationTest : public EngineTest {
protected:
    GameObject& box(const std::string& name, glm::vec3 center, glm::vec3 size) {
        GameObject& o = make(name);
        o.transform().setPosition(center);
        o.addComponent<BoxCollider>().size = size;
        return o;
    }
    // A 40 x 40 m floor whose top is at y = 0.
    void ground() { box("Ground", {0, -0.5f, 0}, {40, 1, 40}); }
    // A wall across the floor at z = 0, from x = -8 to 8.
    void wall() { box("Wall", {0, 1, 0}, {16, 2, 1}); }
    NavMeshAgent& agent(const std::string& name, glm::vec3 at) {
        GameObject& o = make(name);
        o.transform().setPosition(at);
        return o.addComponent<NavMeshAgent>();
    }
    NavigationWorld& world() { return NavigationWorld::current(); }
    glm::vec3 where(const NavMeshAgent& a) const { return a.transform().position(); }
    // Steps until the agent has arrived (or the time is up); the seconds it took.
    double walk(NavMeshAgent& a, double most) {
        double t = 0;
        do {
            step();
            t += 1.0 / 60.0;
        } while (t < most && (a.pathPending() || a.remainingDistance() > 0.0f));
        return t;
    }
};

TEST_F(NavigationTest, WalksAroundAWallToItsDestination) {
    ground();
    wall();
    NavMeshAgent& a = agent("Walker", {0, 0, -6});
    a.setDestination({0, 0, 6});
    EXPECT_TRUE(a.pathPending());
    step();
    EXPECT_FALSE(a.pathPending());
    // Around the wall's end, not through it: longer than the 12 m straight line.
    EXPECT_GT(a.remainingDistance(), 17.0f);
    EXPECT_TRUE(a.hasPath());
    float highestClimb = 0.0f;
    bool crossedInside = false;
    for (int i = 0; i < 60 * 12 && a.remainingDistance() > 0.0f; ++i) {
        step();
        glm::vec3 p = where(a);
        if (std::abs(p.z) < 0.5f && std::abs(p.x) < 8.0f) crossedInside = true;
        highestClimb = std::max(highestClimb, std::abs(a.velocity.y));
    }
    EXPECT_FALSE(crossedInside);
    EXPECT_NEAR(where(a).x, 0.0f, 0.1f);
    EXPECT_NEAR(where(a).z, 6.0f, 0.1f);
    EXPECT_NEAR(where(a).y, 0.0f, 0.15f);
    EXPECT_LT(highestClimb, 0.05f);  // level ground: no vertical velocity
    EXPECT_EQ(a.remainingDistance(), 0.0f);
    EXPECT_FALSE(a.hasPath());
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(NavigationTest, SpeedTurningAndNoDestination) {
    ground();
    NavMeshAgent& a = agent("Walker", {0, 0, 0});
    step();
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_EQ(a.remainingDistance(), 0.0f);  // no destination yet
    EXPECT_FALSE(a.pathPending());
    a.setDestination({15, 0, 0});
    runFor(2.0);
    // Up to speed along +x, facing where it walks.
    EXPECT_NEAR(a.velocity.x, 3.5f, 0.05f);
    EXPECT_NEAR(a.velocity.z, 0.0f, 0.05f);
    glm::vec3 forward = a.transform().forward();
    EXPECT_NEAR(forward.x, 1.0f, 0.01f);
    walk(a, 10);
    runFor(0.2);
    EXPECT_NEAR(glm::length(a.velocity), 0.0f, 0.01f);
}

TEST_F(NavigationTest, PausedAgentsStand) {
    ground();
    NavMeshAgent& a = agent("Walker", {0, 0, 0});
    a.setDestination({10, 0, 0});
    runFor(0.5);
    glm::vec3 before = where(a);
    engine.setTimeScale(0.0);
    runFor(1.0);
    EXPECT_EQ(where(a), before);
    engine.setTimeScale(1.0);
    runFor(0.5);
    EXPECT_GT(where(a).x, before.x + 1.0f);
}

TEST_F(NavigationTest, DestinationsOffTheMeshOrOutOfReach) {
    ground();
    // A closed room: four walls around (10, 0, 10).
    box("North", {10, 1, 13}, {7, 2, 1});
    box("South", {10, 1, 7}, {7, 2, 1});
    box("East", {13, 1, 10}, {1, 2, 7});
    box("West", {7, 1, 10}, {1, 2, 7});
    NavMeshAgent& far = agent("Far", {0, 0, -10});
    NavMeshAgent& shut = agent("Shut", {-10, 0, 0});
    far.setDestination({0, 0, -100});  // off the floor: its nearest point is the edge
    shut.setDestination({10, 0, 10});  // inside the room
    walk(far, 30);
    walk(shut, 30);
    EXPECT_NEAR(where(far).z, -20.0f + 0.7f, 0.3f);  // the floor's edge less the agent's radius
    EXPECT_NEAR(where(far).x, 0.0f, 0.3f);
    EXPECT_EQ(far.remainingDistance(), 0.0f);
    // Out of reach: it ends beside the room, where its path ends, and stays.
    glm::vec3 end = where(shut);
    EXPECT_LT(glm::distance(end, glm::vec3(10, 0, 10)), 6.0f);
    EXPECT_FALSE(end.x > 7 && end.x < 13 && end.z > 7 && end.z < 13);
    runFor(3.0);
    EXPECT_LT(glm::distance(where(shut), end), 0.05f);
    EXPECT_FALSE(shut.pathPending());
    EXPECT_EQ(shut.remainingDistance(), 0.0f);
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(NavigationTest, AnAgentOffTheMeshSaysSoOnceAndStays) {
    ground();
    NavMeshAgent& a = agent("Lost", {100, 0, 100});
    a.setDestination({0, 0, 0});
    runFor(2.0);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.pathPending());
    EXPECT_EQ(where(a), glm::vec3(100, 0, 100));
    EXPECT_EQ(log.errors(), 1) << log.dump();
    EXPECT_TRUE(log.contains("NavMeshAgent on \"Lost\": it stands off the navigation mesh at (100, 0, 100)"));
    // Moved onto the mesh, it walks on to its destination.
    a.transform().setPosition({5, 0, 5});
    walk(a, 10);
    EXPECT_LT(glm::distance(where(a), glm::vec3(0, 0, 0)), 0.1f);
    EXPECT_EQ(log.errors(), 1);
}

TEST_F(NavigationTest, ASceneWithoutGroundHasNoMesh) {
    NavMeshAgent& a = agent("Floating", {0, 0, 0});
    a.setDestination({3, 0, 0});
    runFor(1.0);
    EXPECT_EQ(world().mesh(), nullptr);
    EXPECT_EQ(where(a), glm::vec3(0, 0, 0));
    EXPECT_EQ(log.count("NavMeshAgent on \"Floating\": the scene has no navigation mesh (no walkable static "
                        "geometry); it stays where it is until it stands on the mesh"),
              1)
        << log.dump();
}

TEST_F(NavigationTest, MovedByCodeItWalksOnFromThere) {
    ground();
    NavMeshAgent& a = agent("Walker", {0, 0, 0});
    a.setDestination({10, 0, 0});
    runFor(0.5);
    a.transform().setPosition({0, 0, 10});
    step();
    EXPECT_NEAR(where(a).z, 10.0f, 0.2f);
    walk(a, 10);
    EXPECT_LT(glm::distance(where(a), glm::vec3(10, 0, 0)), 0.1f);
}

TEST_F(NavigationTest, StoppedAgentsBrakeAndGoOn) {
    ground();
    NavMeshAgent& a = agent("Walker", {0, 0, 0});
    a.setDestination({15, 0, 0});
    runFor(1.5);
    a.isStopped = true;
    runFor(1.0);
    EXPECT_LT(glm::length(a.velocity), 0.01f);
    glm::vec3 held = where(a);
    EXPECT_GT(a.remainingDistance(), 5.0f);
    a.isStopped = false;
    walk(a, 10);
    EXPECT_GT(glm::distance(where(a), held), 5.0f);
    EXPECT_LT(glm::distance(where(a), glm::vec3(15, 0, 0)), 0.1f);
}

TEST_F(NavigationTest, StoppingDistanceAndAutoBraking) {
    ground();
    NavMeshAgent& near = agent("Near", {0, 0, -5});
    near.stoppingDistance = 3.0f;
    near.setDestination({15, 0, -5});
    walk(near, 10);
    EXPECT_LT(where(near).x, 12.5f);
    EXPECT_GT(where(near).x, 10.0f);

    // Half a metre before the end: with braking it has slowed down, without it has not.
    NavMeshAgent& braking = agent("Braking", {0, 0, 0});
    NavMeshAgent& rushing = agent("Rushing", {0, 0, 5});
    rushing.autoBraking = false;
    braking.setDestination({12, 0, 0});
    rushing.setDestination({12, 0, 5});
    float brakingSpeed = -1, rushingSpeed = -1;
    for (int i = 0; i < 60 * 8; ++i) {
        step();
        if (brakingSpeed < 0 && where(braking).x > 11.5f) brakingSpeed = glm::length(braking.velocity);
        if (rushingSpeed < 0 && where(rushing).x > 11.5f) rushingSpeed = glm::length(rushing.velocity);
    }
    EXPECT_LT(brakingSpeed, 3.0f);
    EXPECT_GT(rushingSpeed, 3.3f);
    EXPECT_EQ(rushing.remainingDistance(), 0.0f);
    EXPECT_LT(glm::length(rushing.velocity), 0.01f);
    EXPECT_LT(std::abs(where(rushing).x - 12.0f), 1.0f);
}

TEST_F(NavigationTest, AgentsAvoidEachOther) {
    ground();
    NavMeshAgent& a = agent("A", {-8, 0, 0});
    NavMeshAgent& b = agent("B", {8, 0, 0.1f});
    a.setDestination({8, 0, 0});
    b.setDestination({-8, 0, 0});
    float closest = 100.0f;
    for (int i = 0; i < 60 * 8; ++i) {
        step();
        closest = std::min(closest, glm::distance(where(a), where(b)));
    }
    EXPECT_GT(closest, 0.8f);  // two radii of 0.5, give or take the steering
    EXPECT_LT(glm::distance(where(a), glm::vec3(8, 0, 0)), 0.5f);
    EXPECT_LT(glm::distance(where(b), glm::vec3(-8, 0, 0)), 0.5f);
}

TEST_F(NavigationTest, WhatTheMeshIsBuiltFrom) {
    ground();
    GameObject& crate = box("Crate", {5, 0.5f, 5}, {1, 1, 1});
    crate.addComponent<Rigidbody>();  // moves: not static
    GameObject& door = box("Door", {-5, 0.5f, 5}, {1, 1, 1});
    door.addComponent<Rigidbody>().isKinematic = true;  // stays put unless moved: static
    box("Zone", {0, 0.5f, 5}, {1, 1, 1}).getComponent<BoxCollider>()->isTrigger = true;
    GameObject& player = box("Player", {0, 1, -5}, {1, 2, 1});
    player.addComponent<CharacterMotor>();
    GameObject& guard = box("Guard", {3, 1, -5}, {1, 2, 1});
    guard.addComponent<NavMeshAgent>();
    GameObject& child = make("Wheel", &crate);
    child.addComponent<SphereCollider>();  // moves with the crate
    GameObject& ramp = make("Ramp");
    ramp.addComponent<WalkableSurface>().size = {2, 0.2f, 4};
    GameObject& off = box("Off", {9, 0.5f, 9}, {1, 1, 1});
    off.setActive(false);
    NavBuildInput in = gatherNavInput(engine.roots(), false);
    // Ground, door and ramp: three boxes of twelve triangles.
    EXPECT_EQ(in.geometry.triangleCount(), 36u);
    // Checking a file counts the inactive object too.
    EXPECT_EQ(gatherNavInput(engine.roots(), true).geometry.triangleCount(), 48u);
}

TEST_F(NavigationTest, BuildsAreTheSameEveryTime) {
    NavBuildInput in;
    in.geometry.addBox({0, -0.5f, 0}, glm::quat(1, 0, 0, 0), {60, 0.5f, 60});
    for (int i = 0; i < 12; ++i)
        in.geometry.addBox({-50.0f + 9.0f * i, 1, static_cast<float>((i * 37) % 50 - 25)},
                           glm::angleAxis(0.3f * i, glm::vec3(0, 1, 0)), {3, 1, 1});
    in.geometry.addShape(ColliderShape{ColliderShape::capsule, {}, 1.0f, 1.0f, 1}, {10, 1, 10}, glm::quat(1, 0, 0, 0));
    auto expectSame = [](const BuiltNavMesh& one, const BuiltNavMesh& other) {
        ASSERT_TRUE(one.mesh && other.mesh);
        EXPECT_EQ(one.tiles, other.tiles);
        EXPECT_EQ(one.polygons, other.polygons);
        const dtNavMesh& a = *one.mesh;
        const dtNavMesh& b = *other.mesh;
        ASSERT_EQ(a.getMaxTiles(), b.getMaxTiles());
        for (int i = 0; i < a.getMaxTiles(); ++i) {
            const dtMeshTile* ta = a.getTile(i);
            const dtMeshTile* tb = b.getTile(i);
            ASSERT_EQ(ta->dataSize, tb->dataSize) << "tile " << i;
            if (ta->dataSize) {
                EXPECT_EQ(std::memcmp(ta->data, tb->data, ta->dataSize), 0) << "tile " << i;
            }
        }
    };
    BuiltNavMesh one = buildNavMesh(in, 1);
    EXPECT_GT(one.tiles, 4);
    expectSame(one, buildNavMesh(in, 6));
    // Tiles taken from a cache of earlier builds are the same; a moved box is built anew.
    NavTileCache cache;
    expectSame(one, buildNavMesh(in, 6, &cache));
    expectSame(one, buildNavMesh(in, 6, &cache));
    // A cache too small for what it is given keeps nothing and builds the same.
    NavTileCache tiny(1);
    expectSame(one, buildNavMesh(in, 6, &tiny));
    EXPECT_EQ(tiny.tileCount(), 0u);
    in.geometry.addBox({20, 1, 20}, glm::quat(1, 0, 0, 0), {2, 1, 2});
    expectSame(buildNavMesh(in, 1), buildNavMesh(in, 6, &cache));
}

TEST_F(NavigationTest, TheMeshIsBuiltAgainOnlyWhenAsked) {
    ground();
    NavMeshAgent& a = agent("Walker", {0, 0, -6});
    step();
    EXPECT_EQ(world().buildCount(), 1);
    // A wall put up later is not in the mesh until the mesh is built again.
    wall();
    runFor(0.5);
    EXPECT_EQ(world().buildCount(), 1);
    EXPECT_TRUE(world().nearestPoint({0, 0, 0}, {0.1f, 1, 0.1f}));
    auto& settings = make("Navigation").addComponent<NavMeshSettings>();
    settings.Rebuild();
    EXPECT_FALSE(world().nearestPoint({0, 0, 0}, {0.1f, 1, 0.1f}));
    EXPECT_EQ(world().buildCount(), 2);
    // Agents are placed again and walk around it.
    a.setDestination({0, 0, 6});
    step();
    EXPECT_GT(a.remainingDistance(), 17.0f);
}

TEST_F(NavigationTest, SettingsOfTheScene) {
    ground();
    wall();
    auto& settings = make("Navigation").addComponent<NavMeshSettings>();
    settings.agentRadius = 1.5f;
    settings.cellSize = -1.0f;
    agent("Walker", {0, 0, -6});
    step();
    EXPECT_TRUE(log.contains("navigation cellSize -1 is not from 0.02 to 5 metres; 0.25 is used")) << log.dump();
    // A wide agent keeps 1.5 m from the wall, whose face is at z = -0.5.
    EXPECT_FALSE(world().nearestPoint({0, 0, -1.2f}, {0.1f, 1, 0.1f}));
    EXPECT_TRUE(world().nearestPoint({0, 0, -2.5f}, {0.1f, 1, 0.1f}));
    EXPECT_EQ(world().lastBuild().settings.agentRadius, 1.5f);
}

TEST_F(NavigationTest, ASceneThatLoadsBuildsItsMeshOnce) {
    loadScene("Yard", [](SceneBuilder& b) {
        GameObject& g = b.root("Ground");
        g.transform().setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>().size = {20, 1, 20};
        b.root("Walker").addComponent<NavMeshAgent>();
    });
    EXPECT_EQ(world().buildCount(), 0);  // under way
    step();
    EXPECT_EQ(world().buildCount(), 1);
    EXPECT_TRUE(engine.findByPath("Walker")->getComponent<NavMeshAgent>()->isOnNavMesh());
    runFor(1.0);
    EXPECT_EQ(world().buildCount(), 1);
}

TEST_F(NavigationTest, CheckingASceneReportsAgentsOffTheMesh) {
    // The guard of the second level stands on its own level's ground, which is switched
    // off in the file; the lost one stands beside every floor.
    const char* text = R"({"name": "Check", "objects": [
        {"name": "Level 1", "children": [
            {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
            {"name": "Guard", "position": [3, 0, 3], "components": [{"type": "NavMeshAgent"}]},
            {"name": "Lost", "position": [30, 0, 0], "components": [{"type": "NavMeshAgent"}]}]},
        {"name": "Level 2", "active": false, "children": [
            {"name": "Ground", "position": [100, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
            {"name": "Guard", "position": [100, 0, 0], "components": [{"type": "NavMeshAgent"}]}]}]})";
    std::filesystem::path file = dataDir / "check.json";
    std::ofstream(file) << text;
    std::vector<std::string> warnings;
    EXPECT_EQ(scenefiles::check(engine, file, &warnings), std::vector<std::string>{});
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0],
              file.string() +
                  ": the NavMeshAgent on \"Level 1/Lost\" at (30, 0, 0) stands off the navigation mesh; the "
                  "nearest walkable point is (9.5, 0, 0), 20.5 m away");
}

}  // namespace
}  // namespace truant
