/*
 * Drives the level logic frame by frame in a loaded scene and checks what it leaves in the level's
 * fields, the HUD, the log and the traced events. A test loads the scene, mostly with the default
 * options of three timed objectives and no cutscene, then either steps one frame to look at the
 * start-up or calls startPlaying() to get the timer running. Because load() runs no frame,
 * start-up results are there only after the first step. clearTrace() and log.clear() split a test
 * into phases, so that later expectations see only what followed them.
 */
#include <gmock/gmock.h>

#include "levelcontrol/spine_scene.h"
#include "platform/services/screen_fader.h"

namespace truant::testing {
namespace {

using ::testing::ElementsAre;
using LevelManagerTest = SpineTest;

TEST_F(LevelManagerTest, StartUpFillsTheLevelFromTheTableAndTheStore) {
    load();
    step();
    EXPECT_EQ(lm().LevelName, "spine");
    // The options default both stored settings, "key" and "openlevel", to 2, so this value does
    // not tell which of the two was read.
    EXPECT_EQ(lm().LevelNumber, 2);
    EXPECT_EQ(gm().levelManager, levelManager);
    EXPECT_EQ(lm().ObjectiveCount, 3);
    // Nothing is completed yet, but the field holds 1. After a failure it holds the number of
    // completed objectives instead, 0 or 1 in the tests below, so its meaning depends on when it
    // is read.
    EXPECT_EQ(lm().CurrentObjectiveCount, 1);
    EXPECT_EQ(lm().ObjectiveName, "reach_gate");
    EXPECT_FLOAT_EQ(lm().ObjectiveTimer, 90.0f);
    EXPECT_THAT(lm().AllDescriptions, ElementsAre("Reach the school gate", "Find the bag", "Run home"));
    EXPECT_THAT(hud().ObjectiveList->options, ElementsAre("Reach the school gate", "Find the bag", "Run home"));
    EXPECT_EQ(hud().ObjectiveList->value(), 0);
    EXPECT_EQ(hud().TimeText->text, "1 : 30");  // no leading zeros before play
    // These are the poses that variantOf() gives to PlayerStart and VehicleStart, so both objects
    // were moved there by the start-up.
    EXPECT_EQ(player->transform().position(), glm::vec3(10, 0, 5));
    EXPECT_EQ(vehicle->transform().position(), glm::vec3(-4, 0, 8));
    EXPECT_EQ(lm().PlayerCurrentState, PlayerState::onFoot);
    // The minimap takes its camera from the rig's first child but follows the transform of the rig
    // itself.
    EXPECT_EQ(minimap->referenceCamera, playerCamera->transform().child(0).gameObject().getComponent<Camera>());
    EXPECT_EQ(minimap->referenceTransform.id(), playerCamera.id());
    EXPECT_TRUE(lm().PlayerAnimator);
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(LevelManagerTest, TimerTextsAndFailureInTheFrameTheTimeRunsOut) {
    load();
    startPlaying();
    ASSERT_TRUE(lm().UseTimer);
    // Frames of half a second keep the float countdown exact.
    struct Case {
        float left;
        const char* text;
    };
    // The timer is not reset between cases, so they must be in descending order. The seconds shown
    // are rounded down: 9.5 s left reads 09, and 0.5 s left already reads 00 although the level
    // has not failed.
    for (Case c : {Case{65.0f, " 01 : 05"}, Case{9.5f, " 00 : 09"}, Case{0.5f, " 00 : 00"}}) {
        while (lm().ObjectiveTimer > c.left) step(0.5);
        EXPECT_FLOAT_EQ(lm().ObjectiveTimer, c.left);
        EXPECT_EQ(hud().TimeText->text, c.text) << "with " << c.left << " s left";
    }
    // Half a second is left, so the failure must not have been triggered by the text reaching 00 :
    // 00.
    EXPECT_TRUE(eventsStartingWith("ad show-interstitial 4").empty());
    step(0.5);  // reaches 0
    EXPECT_FALSE(lm().UseTimer);
    EXPECT_EQ(eventsStartingWith("ad show-interstitial 4").size(), 1u);
    EXPECT_EQ(lm().CurrentObjectiveCount, 0);               // objectives completed
    EXPECT_TRUE(eventsStartingWith("sound lose").empty());  // a time-out plays no sound
}

TEST_F(LevelManagerTest, PauseKeepsTheRemainingTime) {
    load();
    startPlaying();
    // Frames of a quarter second add up exactly in binary, which allows the exact comparison after
    // the pause.
    runFor(59.75, 0.25);
    float left = lm().ObjectiveTimer;
    std::string text = hud().TimeText->text;
    gm().OnPause();
    runFor(5.0);
    // Compared without tolerance, because a paused countdown must not change at all.
    EXPECT_EQ(lm().ObjectiveTimer, left);
    EXPECT_EQ(hud().TimeText->text, text);
    gm().OnResume();
    step(0.25);
    // One frame after resuming takes off one frame's time, so the 5 seconds spent paused are not
    // caught up.
    EXPECT_FLOAT_EQ(lm().ObjectiveTimer, left - 0.25f);
}

TEST_F(LevelManagerTest, OnlyTheCurrentObjectiveCountsAndTheLastCountsAgain) {
    load();
    startPlaying();
    lm().TaskCompleted("find_bag");  // not yet current
    EXPECT_EQ(lm().ObjectiveCompleted, 0);
    lm().TaskCompleted("reach_gate");
    EXPECT_EQ(lm().ObjectiveCompleted, 1);
    EXPECT_EQ(lm().ObjectiveName, "find_bag");
    EXPECT_FLOAT_EQ(lm().ObjectiveTimer, 30.0f);  // the next objective's own time
    EXPECT_EQ(hud().ObjectiveList->value(), 1);
    lm().TaskCompleted("reach_gate");  // no longer current
    EXPECT_EQ(lm().ObjectiveCompleted, 1);
    lm().TaskCompleted("find_bag");
    lm().TaskCompleted("Run_home");  // names compare exactly
    EXPECT_EQ(lm().ObjectiveCompleted, 2);
    // Two of the five calls matched the current name, and a rejected name plays nothing.
    EXPECT_EQ(eventsStartingWith("sound task").size(), 2u);

    clearTrace();
    // Completing the last objective plays the win sound in place of the task sound, so "sound
    // task" is absent from the list below.
    lm().TaskCompleted("run_home");
    EXPECT_FALSE(lm().UseTimer);
    EXPECT_TRUE(eventCamera->activeSelf());
    // The success sequence (ntaive shown, the advert step) comes before the win sound.
    EXPECT_THAT(events(), ElementsAre("ad show-native", "ad ask-rewarded 2 no", "ad ask-rewarded 3 no",
                                      "ad ask-rewarded 4 no", "ad show-interstitial 3", "sound win"));

    clearTrace();
    log.clear();
    lm().TaskCompleted("run_home");  // the last name once more
    // The name stays "run_home" after the success, so this second call matches too. The count goes
    // from 2 to 4 over the two calls, one past the table's three entries, and the look-up for the
    // next objective finds nothing.
    EXPECT_EQ(lm().ObjectiveCompleted, 4);
    EXPECT_EQ(lm().ObjectiveName, "");
    EXPECT_EQ(lm().ObjectiveTimer, 0.0f);
    EXPECT_GE(log.count("No Objective Found"), 1);
    EXPECT_EQ(hud().ObjectiveList->value(), 2);        // stays on the last entry
    EXPECT_THAT(events(), ElementsAre("sound task"));  // no second success
}

TEST_F(LevelManagerTest, EmptyTableFailsATimedLevelOnTheFirstTimerFrame) {
    Options o;
    o.objectives.clear();
    load(o);
    step();
    EXPECT_EQ(lm().ObjectiveCount, 0);
    EXPECT_TRUE(hud().ObjectiveList->options.empty());
    EXPECT_EQ(lm().ObjectiveName, "");
    EXPECT_GE(log.count("No Objective Found"), 2);  // name and time of objective 0
    lm().TaskCompleted("");                         // the empty name is "current" but never the last
    EXPECT_TRUE(eventsStartingWith("ad show-interstitial 3").empty());
    startPlaying();
    // startPlaying() ends with the click, so this is the first frame with the timer on. With no
    // entry the time is 0, and the level fails at once.
    step();
    EXPECT_FALSE(lm().UseTimer);
    EXPECT_EQ(eventsStartingWith("ad show-interstitial 4").size(), 1u);
}

TEST_F(LevelManagerTest, ObjectiveTableLookUps) {
    load();
    ObjectiveManager& table = *objectiveManager;
    // It becomes index 3. An empty entry inside the table is reported just like an index outside
    // it, and its time of -3 is returned as 0.
    table.objectives.push_back({"", "", -3.0f});  // an entry left empty in the scene
    struct Case {
        int index;
        std::string name;
        float time;
        int notFound;
    };
    for (const Case& c : {Case{0, "reach_gate", 90.0f, 0}, Case{2, "run_home", 20.0f, 0}, Case{3, "", 0.0f, 3},
                          Case{4, "", 0.0f, 3}, Case{-1, "", 0.0f, 3}}) {
        log.clear();
        EXPECT_EQ(table.getObjectiveName(c.index), c.name) << c.index;
        // Called only for its log line: name, description and time each report once, which gives
        // the 3 in notFound.
        table.getObjectiveDescription(c.index);
        EXPECT_EQ(table.getObjectiveTime(c.index), c.time) << c.index;
        EXPECT_EQ(log.count("No Objective Found"), c.notFound) << c.index;
    }
    table.setObjective(1, "new", "New one", 12.0f);
    EXPECT_EQ(table.getObjectiveName(1), "new");
    table.setObjective(9, "x", "y", 1.0f);  // past the end: the table keeps its size
    // Three entries from the options plus the empty one pushed above.
    EXPECT_EQ(table.getObjectivesCount(), 4);
}

TEST_F(LevelManagerTest, StartTimeLineWithoutCutscene) {
    load();
    runFor(0.5);
    EXPECT_NE(timeOf("fade reveal 1"), -1.0);  // the HUD reveals the screen at once
    // Drops the reveal made at load, because timeOf() returns the first match and the next one is
    // wanted.
    clearTrace();
    // The extra frame makes sure that the moment 1.0 s after the start has been passed despite
    // rounding.
    runFor(0.5 + 1.0 / 60);
    EXPECT_NEAR(timeOf("fade reveal 1"), 1.0, 0.02);
    EXPECT_TRUE(hud().LevelDescptionT->gameObject().activeSelf());
    EXPECT_EQ(hud().LevelDescptionT->text, "Get to school before the bell");
    EXPECT_TRUE(hud().PopCanvas->enabled());
    EXPECT_FALSE(hud().StartOKButton->gameObject().activeSelf());
    // The description stays up for about 5 seconds before the button replaces it, so the button
    // comes some 6 seconds after the start.
    runFor(5.0);
    EXPECT_TRUE(hud().StartOKButton->gameObject().activeSelf());
    EXPECT_FALSE(hud().LevelDescptionT->gameObject().activeSelf());
    EXPECT_FALSE(lm().UseTimer);  // only the start-OK button starts it
}

TEST_F(LevelManagerTest, StartTimeLineWithCutscene) {
    Options o;
    o.cutscene = true;
    o.cutsceneTime = 3.0f;
    load(o);
    step();
    EXPECT_TRUE(cutsceneCamera->activeSelf());
    EXPECT_TRUE(hud().CutSceneSkip->gameObject().activeSelf());
    EXPECT_FALSE(hud().HUD->enabled());
    EXPECT_EQ(log.count("inCutscene"), 1);
    runFor(4.0);
    EXPECT_NEAR(timeOf("fade cover 1"), 3.0, 0.02);
    EXPECT_FALSE(cutsceneCamera->activeSelf());              // off at T + 0.5
    EXPECT_EQ(eventsStartingWith("fade cover").size(), 2u);  // requested again by the end of the cutscene
    EXPECT_FALSE(hud().CutSceneSkip->gameObject().activeSelf());
    // No button is pressed in this test; the sound comes with the cutscene ending on its own.
    EXPECT_EQ(eventsStartingWith("sound click").size(), 1u);
    // Brings the clock to about 4.55 s, just past T + 1.5 = 4.5 with T = 3.
    runFor(0.55);
    std::vector<double> reveals = timesOf("fade reveal 1");  // the HUD's at load, then the level's
    ASSERT_EQ(reveals.size(), 2u);
    EXPECT_NEAR(reveals[1], 4.5, 0.02);
    EXPECT_TRUE(hud().LevelDescptionT->gameObject().activeSelf());  // T + 1.5
    runFor(5.0);
    EXPECT_TRUE(hud().StartOKButton->gameObject().activeSelf());  // T + 6.5
}

TEST_F(LevelManagerTest, SkippingTheCutscene) {
    Options o;
    o.cutscene = true;
    o.cutsceneTime = 3.0f;
    load(o);
    runFor(1.0);
    clearTrace();
    ASSERT_TRUE(hud().CutSceneSkip->click());
    EXPECT_FALSE(cutsceneCamera->activeSelf());
    EXPECT_THAT(events(), ElementsAre("sound click", "fade cover 1"));
    // Long enough to pass the 3 s at which the cutscene would have ended, so a second cover or
    // click would show up here.
    runFor(5.0);  // the cutscene's own end never comes
    EXPECT_EQ(eventsStartingWith("fade cover").size(), 1u);
    EXPECT_EQ(eventsStartingWith("sound click").size(), 1u);
    // The skip came at 1.0 s, so the reveal is expected near 2.0 s instead of the 4.5 s of the
    // full cutscene.
    EXPECT_NEAR(timeOf("fade reveal 1") - 1.0, 1.0, 0.02);  // description 1 s after the skip
}

TEST_F(LevelManagerTest, UnskippableCutsceneHasNoSkipButton) {
    Options o;
    o.cutscene = true;
    o.skippable = false;
    load(o);
    step();
    EXPECT_FALSE(hud().CutSceneSkip->gameObject().activeSelf());
    // Hiding the button is not enough: no listener may be attached to it either.
    EXPECT_EQ(hud().CutSceneSkip->onClick.listenerCount(), 0u);
}

TEST_F(LevelManagerTest, MissingReferencesStopTheirStepAndKeepWhatWasDone) {
    {
        SCOPED_TRACE("no LevelStartCutscene on the cutscene camera");
        Options o;
        o.cutscene = true;
        o.cutsceneComponent = false;
        load(o);
        step();
        EXPECT_TRUE(log.contains("LevelStartCutscene")) << log.dump();
        EXPECT_EQ(log.count("inCutscene"), 0);
        EXPECT_FALSE(cutsceneCamera->activeSelf());
        EXPECT_EQ(hud().TimeText->text, "1 : 30");  // the start-up went on after the routine
    }
    {
        SCOPED_TRACE("no minimap component");
        // The first block left its error in the log, which would otherwise mix with the messages
        // of this load.
        log.clear();
        Options o;
        o.minimapComponent = false;
        load(o);
        step();
        EXPECT_TRUE(log.contains("Minimap on \"Minimap\"")) << log.dump();
        EXPECT_EQ(player->transform().position(), glm::vec3(10, 0, 5));  // done before
        EXPECT_EQ(lm().ObjectiveCount, 3);
        EXPECT_EQ(lm().ObjectiveName, "");  // the start-up stopped there
    }
}

TEST_F(LevelManagerTest, VehicleStartMovesTheVehicleAndStopsWithoutTheVehicleLogic) {
    Options o;
    o.startState = PlayerState::onRide;
    o.seatLogic = false;
    load(o);
    step();
    EXPECT_EQ(vehicle->transform().position(), glm::vec3(10, 0, 5));  // the player's start pose
    // Compared with a tolerance, since the angle is worked out from the stored rotation.
    EXPECT_NEAR(vehicle->transform().eulerAngles().y, 90.0f, 1e-3f);
    // With a vehicle start the player is not placed at PlayerStart; it keeps its position at the
    // origin.
    EXPECT_EQ(player->transform().position(), glm::vec3(0));
    EXPECT_TRUE(log.contains("EnterExitPlayer")) << log.dump();
    EXPECT_EQ(log.errors(), 1);
    // The start-up stops at the missing component before the state changes to onRide.
    EXPECT_EQ(lm().PlayerCurrentState, PlayerState::onFoot);
    EXPECT_EQ(hud().ObjectiveList->options.size(), 3u);  // the steps before it stay done
}

TEST_F(LevelManagerTest, FailedPlaysTheLoseSoundAfterTheFailure) {
    load();
    startPlaying();
    lm().TaskCompleted("reach_gate");
    clearTrace();
    lm().Failed();
    EXPECT_FALSE(lm().UseTimer);
    EXPECT_EQ(lm().CurrentObjectiveCount, 1);
    // The last two events are checked from the back, which fixes their order whatever came before
    // the advert.
    EXPECT_EQ(events().back(), "sound lose");
    EXPECT_EQ(events()[events().size() - 2], "ad show-interstitial 4");
}

TEST_F(LevelManagerTest, InactivePlayerIsSwitchedOn) {
    load();
    // Switched off between load() and the first frame, so the start-up meets an inactive player.
    player->setActive(false);
    step();
    EXPECT_TRUE(player->activeSelf());
}

}  // namespace
}  // namespace truant::testing
