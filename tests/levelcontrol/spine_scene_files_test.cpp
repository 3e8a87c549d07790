// The spine level scenes under assets/ load cleanly and play from load to end.
#include <gmock/gmock.h>

#include "levelcontrol/game_manager.h"
#include "levelcontrol/hud_popup_manager.h"
#include "levelcontrol/level_manager.h"
#include "platform/scene/scene_files.h"
#include "support/harness.h"

namespace truant::testing {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(TRUANT_SOURCE_DIR) / "assets";

class SpineSceneFilesTest : public EngineTest {
protected:
    // Settings and library come before the scene, which needs both when it is built and started.
    // The trace is connected only after loadNow(), so events of the load itself are not counted.
    // The two managers are then found by tag, not by path.
    void loadLevel(const std::string& file) {
        engine.settings().setInt("openlevel", 1);
        engine.settings().setInt("key", 1);
        ASSERT_EQ(scenefiles::loadLibrary(engine, kAssets / "library.json"), std::vector<std::string>{});
        std::string name;
        // The scene's name comes from the file and is returned through the last argument, because
        // loadNow() takes the name and not the path.
        ASSERT_EQ(scenefiles::registerSceneFile(engine, kAssets / "scenes" / file, &name), std::vector<std::string>{});
        ASSERT_TRUE(engine.scenes().loadNow(name)) << log.dump();
        traceConnection = engine.onTrace().connect([this](uint64_t, double, const std::string& e) {
            if (e.rfind("log ", 0) != 0) trace.push_back(e);
        });
        gm = engine.findWithTag("GameManager")->getComponent<GameManager>();
        lm = engine.findWithTag("LevelManager")->getComponent<LevelManager>();
    }
    Button& button(const std::string& path) { return *engine.findByPath(path)->getComponent<Button>(); }
    int count(const std::string& event) const {
        return static_cast<int>(std::count(trace.begin(), trace.end(), event));
    }

    std::vector<std::string> trace;
    // Declared after trace and so destroyed before it, which ends the callback while the vector it
    // pushes into still exists.
    ScopedConnection traceConnection;
    Ref<GameManager> gm;
    Ref<LevelManager> lm;
};

TEST_F(SpineSceneFilesTest, FilesPassTheCheck) {
    ASSERT_EQ(scenefiles::loadLibrary(engine, kAssets / "library.json"), std::vector<std::string>{});
    for (const char* f : {"library.json", "scenes/spine.json", "scenes/spine_timed.json", "scenes/spine_vehicle.json"})
        EXPECT_EQ(scenefiles::check(engine, kAssets / f), std::vector<std::string>{}) << f;
}

TEST_F(SpineSceneFilesTest, LevelOnFootWithoutTimerRunsToTheLevelUpPopup) {
    loadLevel("spine.json");
    // Passes the 6 s at which the start-OK button appears.
    runFor(6.1);
    HUD_PopupManager& hud = *gm->hudPopupManager;
    EXPECT_EQ(hud.ObjectiveList->options.size(), 3u);
    EXPECT_EQ(hud.ObjectiveList->captionText->text, "Reach the school gate");
    ASSERT_TRUE(button("UI/PopCanvas/StartOKButton").click());
    EXPECT_FALSE(lm->UseTimer);
    EXPECT_FALSE(engine.findByPath("UI/HUD/TimerPanel")->activeSelf());
    ASSERT_TRUE(button("UI/HUD/PauseButton").click());
    EXPECT_EQ(engine.timeScale(), 0.0);
    ASSERT_TRUE(button("UI/PopCanvas/PausePopup/ResumeButton").click());
    // Resuming must not switch on a timer that was off before the pause.
    EXPECT_FALSE(lm->UseTimer);
    for (const char* name : {"reach_gate", "find_bag", "hide_bag"}) lm->TaskCompleted(name);
    // The third name is the last objective, which plays the win sound in place of the task sound.
    EXPECT_EQ(count("sound task"), 2);
    EXPECT_EQ(count("sound win"), 1);
    // loadLevel() stored 1, so finishing the level has opened the next one.
    EXPECT_EQ(engine.settings().getInt("openlevel"), 2);
    EXPECT_TRUE(engine.findByPath("EventCamera")->activeSelf());
    // The popup follows the success with a delay, so time has to run on before it is checked.
    runFor(2.05);
    EXPECT_TRUE(engine.findByPath("UI/PopCanvas/LevelUpPopup")->activeSelf());
    ASSERT_TRUE(button("UI/PopCanvas/LevelUpPopup/SuccessRateButton").click());
    EXPECT_EQ(trace.back(), "url https://play.google.com/store/apps/details?id=com.truant.game");
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(SpineSceneFilesTest, TimedLevelWithCutsceneFailsOnTimeOut) {
    loadLevel("spine_timed.json");
    step();
    EXPECT_TRUE(engine.findByPath("LevelStartCutsceneCamera")->activeSelf());
    runFor(1.0);
    ASSERT_TRUE(button("UI/CutsceneCanvas/CutSceneSkip").click());
    // Counted from the skip: about 1 s to the description and 5 s more to the button.
    runFor(6.1);
    EXPECT_EQ(gm->hudPopupManager->TimeText->text, "1 : 30");
    ASSERT_TRUE(button("UI/PopCanvas/StartOKButton").click());
    // Takes the 90 s down to 0.25 s in 359 frames, so that the next single frame is the one that
    // reaches 0.
    runFor(89.75, 0.25);
    EXPECT_EQ(count("ad show-interstitial 4"), 0);
    runFor(0.25, 0.25);
    EXPECT_EQ(count("ad show-interstitial 4"), 1);  // in the frame the time reaches 0
    // Leaves time for the fail popup and shows that the frames after the time-out do not fail the
    // level again.
    runFor(2.0, 0.25);
    EXPECT_TRUE(engine.findByPath("UI/PopCanvas/LevelFailPopup")->activeSelf());
    // Time is slowed almost to a stop here, unlike the pause, which sets the scale to exactly 0.
    EXPECT_EQ(engine.timeScale(), 0.00001);
    EXPECT_EQ(count("ad show-interstitial 4"), 1);
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

}  // namespace
}  // namespace truant::testing
