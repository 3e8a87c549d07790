// The scene registry: loading at the end of the frame, the last request deciding, and
// asynchronous loads whose progress shows over several frames.
#include "platform/core/registration.h"
#include "support/harness.h"

namespace truant {
namespace {

// Shared by the probe's callbacks and the test bodies. It outlives each test, so the fixture
// clears it on construction, and tests clear it again once their starting scene is up.
std::vector<std::string> journal;

// Records the owner's name at creation and removal, so one list shows both which objects came and
// went and in what order.
struct SceneLoadProbe : Component {
    void awake() override { journal.push_back(gameObject().name() + " created"); }
    void onDestroy() override { journal.push_back(gameObject().name() + " removed"); }
};

}  // namespace

REGISTER_COMPONENT(SceneLoadProbe) {}

namespace {

// Builds one root per slice, so that an asynchronous load takes `slices` frames.
class SlicedJob : public SceneBuildJob {
public:
    SlicedJob(std::string name, int slices) : name_(std::move(name)), slices_(slices) {}
    // Builds one root per call and returns true only on the call that finishes the last slice.
    // With four slices, the calls make parts 0 to 3 and return false, false, false, true. The
    // count is tested for equality, so `slices` must be at least 1; from 0 the test would never
    // match.
    bool step(Engine& engine) override {
        GameObject& o = engine.createDetached(name_ + " part " + std::to_string(done_));
        o.addComponent<SceneLoadProbe>();
        roots_.push_back(o.id());
        return ++done_ == slices_;
    }
    // Both counts are cast first, because integer division would give 0 until the last slice: 1 of
    // 4 must read 0.25.
    float progress() const override { return static_cast<float>(done_) / static_cast<float>(slices_); }
    // Hands the ids over and leaves the list empty, so a second call returns nothing.
    std::vector<ObjectId> takeRoots() override { return std::exchange(roots_, {}); }

private:
    std::string name_;
    int slices_, done_ = 0;
    std::vector<ObjectId> roots_;
};

class SceneManagerTest : public testing::EngineTest {
protected:
    SceneManagerTest() {
        journal.clear();
        // The lambda keeps only a copy of the pointer, which stays valid because string literals
        // live as long as the program. Each of these scenes holds a root and one child, which is
        // where the object count of 2 in the tests comes from.
        for (const char* name : {"Menu", "Level", "Other"})
            engine.scenes().registerBuilder(name, [name](SceneBuilder& b) {
                GameObject& root = b.root(std::string(name) + " root");
                root.addComponent<SceneLoadProbe>();
                b.child(root, std::string(name) + " child").addComponent<SceneLoadProbe>();
            });
        // The factory makes a new job each time it is called, so a load starts counting from slice
        // 0.
        engine.scenes().registerScene("Big", [] { return std::make_unique<SlicedJob>("Big", 4); });
        engine.scenes().setBuildOrder({"Menu", "Level", "Other", "Big"});
    }
    SceneManager& scenes() { return engine.scenes(); }
};

TEST_F(SceneManagerTest, LoadReplacesTheSceneAtTheEndOfTheFrame) {
    ASSERT_TRUE(scenes().loadNow("Menu"));
    EXPECT_EQ(scenes().activeName(), "Menu");
    EXPECT_EQ(scenes().buildOrder().front(), "Menu");
    journal.clear();

    // The request alone changes nothing: the old scene stays active and findable until the frame
    // is stepped.
    scenes().load("Level");
    EXPECT_EQ(scenes().activeName(), "Menu");
    EXPECT_NE(engine.findByPath("Menu root/Menu child"), nullptr);
    step();
    EXPECT_EQ(scenes().activeName(), "Level");
    // The whole old scene goes before any of the new one is created, and within each scene the
    // root comes before its child.
    EXPECT_EQ(journal, (std::vector<std::string>{"Menu root removed", "Menu child removed", "Level root created",
                                                 "Level child created"}));
    EXPECT_EQ(engine.findByPath("Menu root"), nullptr);
    EXPECT_EQ(engine.objectCount(), 2u);
}

TEST_F(SceneManagerTest, LastRequestInAFrameDecides) {
    ASSERT_TRUE(scenes().loadNow("Menu"));
    journal.clear();
    scenes().load("Level");
    scenes().load("Other");
    step();
    EXPECT_EQ(scenes().activeName(), "Other");
    // No "Level" entry appears at all: the overridden request was never built, not built and then
    // removed.
    EXPECT_EQ(journal, (std::vector<std::string>{"Menu root removed", "Menu child removed", "Other root created",
                                                 "Other child created"}));
    EXPECT_FALSE(scenes().loading());
    EXPECT_EQ(engine.objectCount(), 2u);
}

TEST_F(SceneManagerTest, AsyncLoadShowsProgressAndWaitsForActivation) {
    ASSERT_TRUE(scenes().loadNow("Menu"));
    auto op = scenes().loadAsync("Big");
    op->allowSceneActivation = false;
    std::vector<float> progress;
    for (int i = 0; i < 6; ++i) {
        step();
        progress.push_back(op->progress());
        EXPECT_FALSE(op->isDone());
        EXPECT_EQ(scenes().activeName(), "Menu");  // the old scene plays on meanwhile
    }
    // One slice is built per frame and the build fills the first 0.9 of the range, so frame 1
    // gives 1/4 * 0.9 = 0.225 and frame 4 gives 0.9. Frames 5 and 6 stay there because activation
    // is held back.
    const float expected[] = {0.225f, 0.45f, 0.675f, 0.9f, 0.9f, 0.9f};  // 90% built, then waiting
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_FLOAT_EQ(progress[i], expected[i]) << "frame " << i + 1;
    EXPECT_EQ(engine.findByPath("Big part 0"), nullptr);  // built, but not yet in the scene

    op->allowSceneActivation = true;
    step();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(scenes().activeName(), "Big");
    EXPECT_NE(engine.findByPath("Big part 3"), nullptr);
    EXPECT_EQ(engine.findByPath("Menu root"), nullptr);
}

TEST_F(SceneManagerTest, PlainLoadOvertakesAnAsyncLoadStillBuilding) {
    ASSERT_TRUE(scenes().loadNow("Menu"));
    auto op = scenes().loadAsync("Big");
    step();
    scenes().load("Level");
    step();
    EXPECT_EQ(scenes().activeName(), "Level");
    // Being done does not mean the scene was shown: an overtaken operation also reports done, so
    // code waiting on it is released.
    EXPECT_TRUE(op->isDone());
    // Three of the four slices were still to come, so five more frames would be enough for "Big"
    // to appear if its build were still running.
    steps(5);
    EXPECT_EQ(scenes().activeName(), "Level");
    EXPECT_EQ(engine.objectCount(), 2u);  // the half-built scene was thrown away
}

TEST_F(SceneManagerTest, ABuilderMayAskForLoadsWhileAnAsyncBuildRuns) {
    ASSERT_TRUE(scenes().loadNow("Menu"));
    // The builder runs inside the frame step, so both requests reach the scene manager while it is
    // still busy with this build.
    scenes().registerBuilder("Chooser", [](SceneBuilder& b) {
        b.root("Chooser root");
        b.engine().scenes().load("Level");
        b.engine().scenes().loadAsync("Other");
    });
    auto op = scenes().loadAsync("Chooser");
    step();
    // The plain load came after the asynchronous one and overtakes it; the later
    // asynchronous load builds from the next frame on.
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(scenes().activeName(), "Level");
    step();
    EXPECT_EQ(scenes().activeName(), "Other");
    EXPECT_FALSE(scenes().loading());
    EXPECT_EQ(engine.findByPath("Chooser root"), nullptr);
    EXPECT_EQ(engine.objectCount(), 2u);
}

TEST_F(SceneManagerTest, UnknownSceneIsAnErrorLineAndTheSceneStays) {
    ASSERT_TRUE(scenes().loadNow("Menu"));
    scenes().load("Nowhere");
    step();
    EXPECT_EQ(scenes().activeName(), "Menu");
    EXPECT_EQ(log.count("scene \"Nowhere\" is not in the build's scene list"), 1) << log.dump();

    // An unknown name still yields an operation, already done, so a caller can poll it without a
    // special case.
    auto op = scenes().loadAsync("Nowhere");
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(scenes().loadNow("Nowhere"));
    // The count runs over the whole test: one line each from `load`, `loadAsync` and `loadNow`.
    EXPECT_EQ(log.count("scene \"Nowhere\" is not in the build's scene list"), 3);
    EXPECT_NE(engine.findByPath("Menu root"), nullptr);
}

TEST_F(SceneManagerTest, SceneThatFailsToBuildLeavesTheCurrentOne) {
    ASSERT_TRUE(scenes().loadNow("Menu"));
    // Throws only after making a root, so that there is a partial scene to discard.
    scenes().registerBuilder("Broken", [](SceneBuilder& b) {
        b.root("Half built");
        throw std::runtime_error("no floor");
    });
    scenes().load("Broken");
    step();
    EXPECT_EQ(scenes().activeName(), "Menu");
    EXPECT_EQ(log.count("scene \"Broken\" could not be loaded; staying on \"Menu\""), 1) << log.dump();
    EXPECT_EQ(log.count("scene builder failed: no floor"), 1);
    // Just the root and child of "Menu" remain; "Half built" would have made it three.
    EXPECT_EQ(engine.objectCount(), 2u);
}

}  // namespace
}  // namespace truant
