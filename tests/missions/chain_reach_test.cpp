// `truant check` follows each level's checkpoint chain from the player's start and warns
// of the checkpoints the player cannot get to.
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/scene/scene_files.h"
#include "support/harness.h"

namespace truant {
namespace {

using nlohmann::json;
using testing::EngineTest;

// Builds an object with a single box collider. Size is the full extent, so the yard, centred at y
// = -0.5 and 1 m high, has its top at y = 0. isTrigger is written only when true; without it the
// box is solid. The components stay a JSON array even with one entry, because checkpoint() and
// transponder() push their own component onto it.
json box(const std::string& name, std::vector<float> at, std::vector<float> size, bool trigger = false) {
    json fields = {{"size", size}};
    if (trigger) fields["isTrigger"] = true;
    return {{"name", name}, {"position", at}, {"components", {{{"type", "BoxCollider"}, {"fields", fields}}}}};
}

// A checkpoint is a 2 m trigger cube with a CheckPointSystem after the collider. Placed at y = 1
// it spans y 0 to 2 and so stands on the ground. The trigger text decides how the check travels to
// it: "Player" over walkable ground, "Vehicle" over drivable ground.
json checkpoint(const std::string& name, std::vector<float> at, const std::string& trigger = "Player") {
    json o = box(name, at, {2, 2, 2}, true);
    o["components"].push_back({{"type", "CheckPointSystem"}, {"fields", {{"trigger", trigger}, {"AutoAction", true}}}});
    return o;
}

// Has a trigger volume but no CheckPointSystem, so in a chain it is a link that moves the player.
// The target is given by id, and scene() supplies the object "target" at (0, 0, 40), on the
// island.
json transponder(const std::string& name, std::vector<float> at, const std::string& target) {
    json o = box(name, at, {2, 2, 2}, true);
    o["components"].push_back({{"type", "Transponder"}, {"fields", {{"TargetLocation", {{"ref", target}}}}}});
    return o;
}

// A 20 x 20 m yard around the origin, with the player at its centre and the car parked
// on it; an island 30 m north of it; a pad to the far east joined to the yard by a
// footbridge too narrow for the car.
class ChainReachTest : public EngineTest {
protected:
    // Objects a test adds to the fixed layout. They stay from one check() to the next within a
    // test, so a test that swaps them has to clear the list first.
    json level = json::array();
    // Goes into PlayerStartState: with "onFoot" the check sets out from the player, with "onRide"
    // from the vehicle. It also keeps its value between checks of the same test.
    std::string start = "onFoot";
    json managerFields = json::object();

    // Puts the chain's objects, in the order given, under "Chain", which gives them the
    // "Chain/..." paths the warnings quote. The footbridge is centred at x = 17.5 and 15 m long,
    // so it runs from the yard's edge at x = 10 to the pad's at x = 25; its 1.5 m width is less
    // than the car's 1.8 m. Nothing joins the island, at z 35 to 45, to the yard.
    json scene(const json& chain) {
        json fields = {
            {"Player", {{"ref", "player"}}}, {"Playervehicle", {{"ref", "car"}}}, {"PlayerStartState", start}};
        // Merged after the defaults, so a test's value replaces a default of the same name.
        fields.update(managerFields);
        json objects = {{{"name", "LevelManager"}, {"components", {{{"type", "LevelManager"}, {"fields", fields}}}}},
                        {{"name", "Player"},
                         {"id", "player"},
                         {"tag", "Player"},
                         {"components",
                          {{{"type", "CharacterMotor"}},
                           {{"type", "EnterExitPlayer"}},
                           {{"type", "CapsuleCollider"}, {"fields", {{"center", {0, 1, 0}}}}}}}},
                        {{"name", "Car"},
                         {"id", "car"},
                         {"tag", "PlayerVehicle"},
                         {"position", {-5, 0, 5}},
                         {"components",
                          {{{"type", "Rigidbody"}},
                           {{"type", "BoxCollider"}, {"fields", {{"size", {1.8, 1, 4.2}}, {"center", {0, 0.9, 0}}}}},
                           {{"type", "EnterExitCar"}}}}},
                        box("Yard", {0, -0.5f, 0}, {20, 1, 20}),
                        box("Island", {0, -0.5f, 40}, {10, 1, 10}),
                        box("Footbridge", {17.5f, -0.5f, 0}, {15, 1, 1.5f}),
                        box("Pad", {30, -0.5f, 0}, {10, 1, 10}),
                        {{"name", "Target"}, {"id", "target"}, {"position", {0, 0, 40}}},
                        {{"name", "Chain"}, {"children", chain}}};
        for (auto& o : level) objects.push_back(o);
        return {{"name", "Reach"}, {"objects", objects}};
    }

    // What the check says of the chain; other checks' warnings are left out.
    std::vector<std::string> check(const std::vector<json>& chain) {
        std::filesystem::path file = dataDir / "reach.json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the check reads it. A second call in the same test overwrites the
        // file.
        std::ofstream(file) << scene(json(chain)).dump();
        std::vector<std::string> warnings, ours;
        // The return value holds errors. It must be empty even for an unreachable chain, since
        // such findings are warnings.
        EXPECT_EQ(scenefiles::check(engine, file, &warnings), std::vector<std::string>{});
        // Warnings begin with the file's path, then a colon and a space; the 2 added to the path's
        // length cuts those off, so tests can compare the bare message.
        for (auto& w : warnings)
            if (w.find("Chain/") != std::string::npos || w.find("start") != std::string::npos)
                ours.push_back(w.substr(file.string().size() + 2));
        return ours;
    }

    // A wall across the yard at x = 0 with a 2 m doorway at z = 0, shut by a garage door.
    void wallWithDoor(std::vector<float> openerAt) {
        // The walls cover z -10 to -1 and z 1 to 10, which closes the yard from edge to edge
        // except for the doorway between z = -1 and z = 1. The door's 2 m box fills exactly that
        // gap.
        level.push_back(box("WallSouth", {0, 1.5f, -5.5f}, {0.5f, 3, 9}));
        level.push_back(box("WallNorth", {0, 1.5f, 5.5f}, {0.5f, 3, 9}));
        level.push_back({{"name", "Door"},
                         {"id", "door"},
                         {"position", {0, 1.5f, 0}},
                         {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {0.5, 3, 2}}}}}}}});
        // The switch is a trigger volume whose controller points at the door by id. Where it
        // stands decides whether the player can reach it without passing the door.
        json opener = box("DoorSwitch", openerAt, {2, 2, 2}, true);
        opener["components"].push_back(
            {{"type", "GarageDoorController"}, {"fields", {{"GarageDoor", {{"ref", "door"}}}}}});
        level.push_back(opener);
    }
};

// An empty list means no warning about the chain or the start. The first chain mixes links on foot
// and by car. The pad check at the end still runs with the start set to "onRide", so it too relies
// on the player leaving the car, which is too wide for the footbridge.
TEST_F(ChainReachTest, AChainOnTheYardIsReachableOnFootAndInTheCar) {
    EXPECT_EQ(check({checkpoint("Gate", {3, 1, 3}), checkpoint("Parking", {-6, 1, -6}, "Vehicle"),
                     checkpoint("Bench", {-8, 1, 8})}),
              std::vector<std::string>{});
    // Starting in the car, the player gets out for the checkpoints on foot.
    start = "onRide";
    EXPECT_EQ(check({checkpoint("Parking", {-6, 1, -6}, "Vehicle"), checkpoint("Bench", {8, 1, 8})}),
              std::vector<std::string>{});
    // The footbridge carries the player to the pad.
    EXPECT_EQ(check({checkpoint("Pad", {30, 1, 0})}), std::vector<std::string>{});
}

// Tells the two failures apart: the lighthouse has ground beneath it that is not joined to the
// yard, while the cloud, at y 29 to 31, has none near it. One unreachable checkpoint does not end
// the walk, as the next is reported too, in chain order.
TEST_F(ChainReachTest, ACheckpointOnAnIslandIsReported) {
    EXPECT_EQ(
        check({checkpoint("Gate", {3, 1, 3}), checkpoint("Lighthouse", {0, 1, 40}), checkpoint("Cloud", {0, 30, 0})}),
        (std::vector<std::string>{
            "the checkpoint \"Chain/Lighthouse\" at (0, 1, 40) cannot be reached by the player on foot: the "
            "walkable ground near it cannot be got to from the player's start",
            "the checkpoint \"Chain/Cloud\" at (0, 30, 0) cannot be reached by the player on foot: no walkable "
            "ground is near it"}));
}

TEST_F(ChainReachTest, ACheckpointBehindADoorIsReportedUnlessThePlayerReachesItsOpener) {
    // At x = 6 the switch is on the same side of the wall as the classroom at x = 5, so reaching
    // it would already need the door open.
    wallWithDoor({6, 1, 6});  // behind the door itself
    EXPECT_EQ(check({checkpoint("Classroom", {5, 1, 0})}),
              std::vector<std::string>{"the checkpoint \"Chain/Classroom\" at (5, 1, 0) cannot be reached by the "
                                       "player on foot: it lies behind a door that nothing the player gets to opens "
                                       "(\"Door\")"});
    // Without this the first walls and switch would stay in the scene, and two objects would share
    // the id "door".
    level.clear();
    wallWithDoor({-2, 1, 0});  // in front of it
    EXPECT_EQ(check({checkpoint("Classroom", {5, 1, 0})}), std::vector<std::string>{});
}

// The pad is wide enough to drive on, so the message speaks of ground that cannot be got to, not
// of missing ground. The same spot is reachable on foot over the footbridge.
TEST_F(ChainReachTest, AVehicleCheckpointOffTheRoadIsReported) {
    EXPECT_EQ(check({checkpoint("PadByCar", {30, 1, 0}, "Vehicle")}),
              std::vector<std::string>{"the checkpoint \"Chain/PadByCar\" at (30, 1, 0) cannot be reached by the "
                                       "player's vehicle: the drivable ground near it cannot be got to from the "
                                       "player's start"});
}

// Order in the chain matters: links after the transponder are measured from its target. The
// lighthouse at (2, 1, 42) is on the island beside the target, whereas (-3, 1, 0) on the yard,
// near the original start, is now cut off.
TEST_F(ChainReachTest, ATeleportCarriesThePlayerToTheFarCheckpoint) {
    EXPECT_EQ(check({transponder("Portal", {3, 1, 0}, "target"), checkpoint("Lighthouse", {2, 1, 42})}),
              std::vector<std::string>{});
    // Past the teleport the yard is out of reach.
    EXPECT_EQ(check({transponder("Portal", {3, 1, 0}, "target"), checkpoint("Back", {-3, 1, 0})}),
              std::vector<std::string>{"the checkpoint \"Chain/Back\" at (-3, 1, 0) cannot be reached by the player "
                                       "on foot: the walkable ground near it cannot be got to from the player's "
                                       "start"});
}

TEST_F(ChainReachTest, AStartOffTheGroundAndACheckpointWithoutAVolumeAreReported) {
    // Stands on the yard, so the lack of a collider is the one thing wrong with it.
    json bare = {{"name", "Bare"}, {"position", {1, 0, 1}}, {"components", {{{"type", "CheckPointSystem"}}}}};
    EXPECT_EQ(check({bare}), std::vector<std::string>{"the checkpoint \"Chain/Bare\" has no trigger volume (an "
                                                      "enabled trigger collider on its object): nothing can fire it"});
    // Far beyond the ground of the layout, which ends at x = 35 and z = 45. It is a bare position
    // with no collider of its own.
    level.push_back({{"name", "Nowhere"}, {"id", "nowhere"}, {"position", {100, 0, 100}}});
    managerFields = {{"MovePlayerToTransform", true}, {"PlayerInitialPosition", {{"ref", "nowhere"}}}};
    // The gate itself is on the yard, yet a single warning about the start is all that comes: with
    // no valid start the chain is not walked.
    EXPECT_EQ(check({checkpoint("Gate", {3, 1, 3})}),
              std::vector<std::string>{"the player's start (100, 0, 100) of \"LevelManager\" is off the walkable "
                                       "ground: no checkpoint of the level is checked"});
    // The same spot now counts as the vehicle's start, and the message changes to drivable ground.
    start = "onRide";
    EXPECT_EQ(check({checkpoint("Gate", {3, 1, 3})}),
              std::vector<std::string>{"the vehicle's start (100, 0, 100) of \"LevelManager\" is off the drivable "
                                       "ground: no checkpoint of the level is checked"});
}

TEST_F(ChainReachTest, EachLevelOfALevelSceneWalksTheSharedGroundAndItsOwn) {
    // Makes one level with its own manager, player and chain, and optionally its own ground. The
    // player's id is prefixed with the level's id ("aplayer", "bplayer"), so both levels fit in
    // one scene without clashing. The root is inactive, and its chain is checked all the same.
    auto levelRoot = [](const std::string& name, const std::string& id, json own) {
        json chain = {{"name", "Chain"}, {"children", {checkpoint("Annex", {0, 1, 15})}}};
        json children = {
            {{"name", "LevelManager"},
             {"components", {{{"type", "LevelManager"}, {"fields", {{"Player", {{"ref", id + "player"}}}}}}}}},
            {{"name", "Player"},
             {"id", id + "player"},
             {"tag", "Player"},
             {"components", {{{"type", "CharacterMotor"}}}}},
            chain};
        if (!own.is_null()) children.push_back(own);
        return json{{"name", name}, {"id", id}, {"active", false}, {"children", children}};
    };
    // The yard is outside both levels and ends at z = 10. Level A's annex covers z 10 to 20 and
    // continues it, so the checkpoint at z = 15 has ground there. Level B has the yard alone and
    // must not borrow A's annex.
    json scene = {{"name", "1"},
                  {"objects",
                   {{{"name", "Levels"},
                     {"components", {{{"type", "lvl"}, {"fields", {{"lvls", {{{"ref", "a"}}, {{"ref", "b"}}}}}}}}}},
                    levelRoot("Level A", "a", box("Annex", {0, -0.5f, 15}, {10, 1, 10})),
                    levelRoot("Level B", "b", nullptr),
                    box("Yard", {0, -0.5f, 0}, {20, 1, 20})}}};
    std::filesystem::path file = dataDir / "levels.json";
    std::ofstream(file) << scene.dump();
    std::vector<std::string> warnings;
    EXPECT_EQ(scenefiles::check(engine, file, &warnings), std::vector<std::string>{});
    // Compared unfiltered and with the path prefix, so this also shows that the scene gives no
    // other warning.
    EXPECT_EQ(warnings, std::vector<std::string>{file.string() +
                                                 ": the checkpoint \"Level B/Chain/Annex\" at (0, 1, 15) cannot be "
                                                 "reached by the player on foot: no walkable ground is near it"});
}

}  // namespace
}  // namespace truant
