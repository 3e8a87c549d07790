// The loading screen: scene "1" in the background, the bar following its progress.
#include "frontend/LoadingBarScript.h"
#include "platform/ui/widgets.h"
#include "support/harness.h"

namespace truant {
namespace {

// Builds the level scene in `slices` steps, as a scene file does.
class SlicedJob : public SceneBuildJob {
public:
    explicit SlicedJob(int slices) : slices_(slices) {}
    bool step(Engine& engine) override {
        if (++done_ == slices_) roots_.push_back(engine.createDetached("LevelScene").id());
        return done_ >= slices_;
    }
    float progress() const override { return static_cast<float>(done_) / static_cast<float>(slices_); }
    std::vector<ObjectId> takeRoots() override { return std::exchange(roots_, {}); }

private:
    int slices_;
    int done_ = 0;
    std::vector<ObjectId> roots_;
};

class LoadingTest : public testing::EngineTest {
protected:
    LoadingTest() {
        engine.scenes().registerScene("1", [this] {
            ++levelLoads;
            return std::make_unique<SlicedJob>(4);
        });
        loadScene("Loading", [](SceneBuilder& b) {
            GameObject& canvas = b.root("Canvas");
            canvas.addComponent<Canvas>();
            auto& bar = b.child(canvas, "Bar").addComponent<Image>();
            bar.fillMethod = FillMethod::horizontal;
            bar.setFillAmount(0.5f);
            b.root("Loader").addComponent<LoadingBarScript>().loadingbar = bar;
        });
        bar = engine.findObjectOfType<Image>().get();
    }
    // Frames until the level scene is on, with the bar's value after each.
    std::vector<float> runLoad() {
        std::vector<float> shown;
        for (int i = 0; i < 20 && engine.scenes().activeName() != "1"; ++i) {
            step();
            if (engine.scenes().activeName() == "Loading") shown.push_back(bar->fillAmount());
        }
        return shown;
    }
    int levelLoads = 0;
    Image* bar = nullptr;
};

TEST_F(LoadingTest, LoadsSceneOneWhateverTheLevelAndTheBarFollowsProgress) {
    for (int key : {1, 7}) {
        engine.settings().setInt("key", key);
        if (key != 1) {
            ASSERT_TRUE(engine.scenes().loadNow("Loading"));
            bar = engine.findObjectOfType<Image>().get();
        }
        log.clear();
        step();  // the screen is drawn once before any loading work
        EXPECT_EQ(bar->fillAmount(), 0.5f);
        EXPECT_FALSE(engine.scenes().loading());
        step();  // the load starts, and the bar shows its first value in this same frame
        EXPECT_EQ(bar->fillAmount(), 0.0f);
        EXPECT_EQ(log.count("Pro :0"), 1) << log.dump();
        std::vector<float> shown = runLoad();
        EXPECT_EQ(engine.scenes().activeName(), "1");
        // Several values, rising, all short of full: the done frame draws nothing.
        ASSERT_GE(shown.size(), 2u) << key;
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_GT(shown[i], i == 0 ? 0.0f : shown[i - 1]) << key;
            EXPECT_LT(shown[i], 1.0f) << key;
        }
    }
    EXPECT_EQ(levelLoads, 2);
}

TEST_F(LoadingTest, LoadButtonDuringALoadRequestsSceneOneAgain) {
    steps(2);
    auto& loader = *engine.findObjectOfType<LoadingBarScript>();
    engine.callOperation(loader, *loader.type().op("LoadButton"));
    EXPECT_EQ(levelLoads, 1);  // the second routine waits its own frame first
    step();
    EXPECT_EQ(levelLoads, 2);
    EXPECT_EQ(log.count("Pro :0"), 2);
    runLoad();
    EXPECT_EQ(engine.scenes().activeName(), "1");
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(LoadingTest, MissingBarStopsTheLoaderWithAnErrorButTheLevelStillLoads) {
    engine.findObjectOfType<LoadingBarScript>()->loadingbar.reset();
    steps(2);
    EXPECT_TRUE(log.contains("loadingbar")) << log.dump();
    runLoad();
    EXPECT_EQ(engine.scenes().activeName(), "1");
}

}  // namespace
}  // namespace truant
