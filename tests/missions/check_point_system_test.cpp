// The checkpoint chain beyond the playtests: a CallAFunction task fired late in a frame,
// an operation that calls back into the checkpoint, the class-wide head of the chain,
// and what `truant check` says about the mission scenes.
#include <sstream>

#include "levelcontrol/spine_scene.h"
#include "missions/check_point_system.h"
#include "platform/core/registration.h"
#include "platform/physics/collider.h"
#include "truant/cli.h"

namespace truant::testing {
namespace {

class CheckPointTest : public SpineTest {
protected:
    // A chain of `count` checkpoints, each with its visible first child; only the head on.
    void loadChain(int count, const std::function<void(CheckPointSystem&, int)>& setUp) {
        Options o;
        o.extra = [this, count, setUp](SceneBuilder& b) {
            GameObject& parent = b.root("Chain");
            for (int i = 0; i < count; ++i) {
                GameObject& cp = b.child(parent, "CP" + std::to_string(i));
                cp.addComponent<BoxCollider>().isTrigger = true;
                auto& checkpoint = cp.addComponent<CheckPointSystem>();
                checkpoint.AutoAction = true;
                b.child(cp, "Marker");
                setUp(checkpoint, i);
                if (i > 0) cp.setActive(false);
                checkpoints.push_back(Ref<CheckPointSystem>(checkpoint));
            }
        };
        load(o);
    }
    std::vector<Ref<CheckPointSystem>> checkpoints;
};

struct LateCaller : Component {
    Ref<CheckPointSystem> target;
    Routine later() {
        co_await waitNextFrame();
        target->PerformAction();
    }
};

}  // namespace

REGISTER_COMPONENT(LateCaller) {}

namespace {

TEST_F(CheckPointTest, ACallAFunctionTaskFiredLateInAFrameRunsItsOperationOnce) {
    // Performed from a routine, after the frame's timed calls: a call scheduled then would
    // fall due only after the checkpoint is gone.
    loadChain(2, [](CheckPointSystem& c, int i) {
        c.checkPointType = CheckPoint::ObjectiveTask;
        c.objectiveTaskType = ObjectiveTaskType::CallAFunction;
        c.funcionname = "TaskOK";
        c.ObjectiveName = "reach_gate";
    });
    startPlaying();
    GameObject& host = make("Host");
    auto& caller = host.addComponent<LateCaller>();
    caller.target = checkpoints[0];
    caller.startRoutine(caller.later());
    step();
    EXPECT_EQ(lm().ObjectiveCompleted, 1);
    EXPECT_FALSE(checkpoints[0]);
    EXPECT_TRUE(checkpoints[1]->gameObject().activeSelf());
    runFor(1.0);
    EXPECT_EQ(lm().ObjectiveCompleted, 1);
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(CheckPointTest, TheHeadOfTheChainIsTheClassWideInstance) {
    loadChain(3, [](CheckPointSystem&, int) {});
    step();
    EXPECT_EQ(CheckPointSystem::instance, checkpoints[0]);
    CheckPointSystem::instance->ActivateNextCheckPoint();
    step();
    EXPECT_EQ(CheckPointSystem::instance, checkpoints[1]);
    EXPECT_EQ(checkpoints[1]->gameObject().tag(), "CP");
    // The last one stays the head.
    CheckPointSystem::instance->ActivateNextCheckPoint();
    step();
    CheckPointSystem::instance->ActivateNextCheckPoint();
    step();
    EXPECT_EQ(CheckPointSystem::instance, checkpoints[2]);
    EXPECT_TRUE(checkpoints[2]->gameObject().activeSelf());
}

TEST_F(CheckPointTest, OperationsCalledByNameThatComeBackAreRefused) {
    // ObjectiveCompletion by name would start itself again without end.
    loadChain(2, [](CheckPointSystem& c, int) {
        c.checkPointType = CheckPoint::ObjectiveTask;
        c.objectiveTaskType = ObjectiveTaskType::CallAFunction;
        c.funcionname = "ObjectiveCompletion";
    });
    step();
    checkpoints[0]->PerformAction();
    EXPECT_EQ(log.count("CheckPointSystem on \"Chain/CP0\": \"ObjectiveCompletion\" called by name calls an operation "
                        "by name again; not run"),
              1)
        << log.dump();
    step();
    EXPECT_TRUE(checkpoints[1]->gameObject().activeSelf());
}

}  // namespace

namespace {

// The mission scenes check clean; the one with missing data gets a warning for each gap.
TEST(MissionScenesCheck, WarningsNameTheFieldAKindNeeds) {
    std::string assets = std::string(TRUANT_SOURCE_DIR) + "/assets";
    std::ostringstream out, err;
    std::vector<std::string> good = {"check", "--assets", assets};
    for (const char* scene : {"checkpoints.json", "companions.json", "cameras.json"})
        good.push_back(assets + "/missions/" + scene);
    EXPECT_EQ(app::runCommandLine(good, out, err), 0);
    EXPECT_EQ(out.str(), "");

    out.str("");
    std::string bad = assets + "/missions/bad_checkpoints.json";
    EXPECT_EQ(app::runCommandLine({"check", "--assets", assets, bad}, out, err), 0) << out.str();
    std::string w = "warning: " + bad + ": ";
    EXPECT_EQ(
        out.str(),
        w +
            "/objects/18/children/0/components/1: a Cutscene checkpoint shows \"ingamecutscene\", which is empty: "
            "set it\n" +
            w +
            "/objects/19/children/0/components/1: a Dialogue checkpoint shows \"dialogueinput\", which is empty: "
            "set it\n" +
            w +
            "/objects/20/children/0/components/1: with \"ActionParticle\" set, a PickORPlace task places the "
            "effect at \"AfterActionObject\" turned as \"BeforeActionObject\": set both\n" +
            w +
            "/objects/23/components/1: a checkpoint needs a parent: the chain, whose children are its "
            "checkpoints in order; this one has none\n" +
            w +
            "/objects/24/children/0/components/1: a CallAFunction task calls \"ChangeScene\", which is not an "
            "operation of CheckPointSystem (did you mean \"changescene\"?)\n" +
            w +
            "/objects/25/children/0/components/1: a CallAFunction task calling \"PerformAction\" comes back to "
            "itself, and the call is refused: name another operation\n" +
            w +
            "/objects/26/children/0/components/1: a Transponder moves the player to \"TargetLocation\", which is "
            "empty: set it\n" +
            w + "/objects/26/children/0/components/1: a Transponder swaps \"OldEnv\" and \"NewEnv\": set both\n");
}

}  // namespace
}  // namespace truant::testing
