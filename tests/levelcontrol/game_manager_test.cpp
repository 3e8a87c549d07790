/*
 * Calls the game manager's button and level-end handlers in a loaded level and checks what they
 * leave behind: advert calls and sounds in the trace, the saved "openlevel" and "key" settings,
 * the time scale, and which popups and canvases are showing. A test loads the level, lets its
 * first frames pass with step, runFor or startPlaying, and then triggers a handler. Clearing the
 * trace just before that keeps start-up events out of the comparison. Popups that come late are
 * checked on both sides of their delay, and a requested scene change is checked after one more
 * step.
 */
#include <gmock/gmock.h>

#include "levelcontrol/spine_scene.h"
#include "platform/services/store_page.h"

namespace truant::testing {
namespace {

using ::testing::ElementsAreArray;
using GameManagerTest = SpineTest;

// The time scale belongs to the engine and outlives a level, so the slow value set before loading
// proves that the first run puts it back to 1. The matcher fixes order and number: placements 0 to
// 4 are each loaded once, in that order.
TEST_F(GameManagerTest, FirstRunSetsTimeOrientationAndPreloadsRewardedVideos) {
    engine.setTimeScale(0.00001);  // as a failed level leaves it
    load();
    step();
    EXPECT_EQ(engine.timeScale(), 1.0);
    EXPECT_EQ(engine.device().headlessApp().orientation, ScreenOrientation::LandscapeLeft);
    EXPECT_THAT(eventsStartingWith("ad load-rewarded"),
                ElementsAreArray({"ad load-rewarded 0", "ad load-rewarded 1", "ad load-rewarded 2",
                                  "ad load-rewarded 3", "ad load-rewarded 4"}));
}

TEST_F(GameManagerTest, AdvertStepOrders) {
    // A row names the handler to call, the placements that have a rewarded video ready, and the
    // exact advert events expected in order.
    struct Case {
        const char* name;
        void (GameManager::*action)();
        std::vector<int> ready;
        std::vector<std::string> adverts;
    };
    // Success, failure, pause and start-OK ask placements 2, 3 and 4 in turn and show the first
    // video that is ready; video skip starts at 0. With none ready, an interstitial follows whose
    // number depends on the handler: 3 for success, 4 for failure, 1 for pause and video skip, 0
    // for start-OK. In the row with {0, 1, 4} ready, start-OK never asks 0 or 1, gets "no" from 2
    // and 3, and shows 4.
    const std::vector<Case> cases = {
        {"success, video at 3 but not 2",
         &GameManager::onSuccess,
         {3},
         {"ad ask-rewarded 2 no", "ad ask-rewarded 3 yes", "ad show-rewarded 3"}},
        {"success, none ready",
         &GameManager::onSuccess,
         {},
         {"ad ask-rewarded 2 no", "ad ask-rewarded 3 no", "ad ask-rewarded 4 no", "ad show-interstitial 3"}},
        {"failure, none ready",
         &GameManager::onFail,
         {},
         {"ad ask-rewarded 2 no", "ad ask-rewarded 3 no", "ad ask-rewarded 4 no", "ad show-interstitial 4"}},
        {"failure, video at 2", &GameManager::onFail, {2, 3}, {"ad ask-rewarded 2 yes", "ad show-rewarded 2"}},
        {"pause, none ready",
         &GameManager::OnPause,
         {},
         {"ad ask-rewarded 2 no", "ad ask-rewarded 3 no", "ad ask-rewarded 4 no", "ad show-interstitial 1"}},
        {"start-OK, none ready",
         &GameManager::StartOK,
         {},
         {"ad ask-rewarded 2 no", "ad ask-rewarded 3 no", "ad ask-rewarded 4 no", "ad show-interstitial 0"}},
        {"start-OK, video at 4",
         &GameManager::StartOK,
         {0, 1, 4},
         {"ad ask-rewarded 2 no", "ad ask-rewarded 3 no", "ad ask-rewarded 4 yes", "ad show-rewarded 4"}},
        {"video skip, video at 3",
         &GameManager::onVideoSkip,
         {3},
         {"ad ask-rewarded 0 no", "ad ask-rewarded 1 no", "ad ask-rewarded 2 no", "ad ask-rewarded 3 yes",
          "ad show-rewarded 3"}},
        {"video skip, none ready",
         &GameManager::onVideoSkip,
         {},
         {"ad ask-rewarded 0 no", "ad ask-rewarded 1 no", "ad ask-rewarded 2 no", "ad ask-rewarded 3 no",
          "ad ask-rewarded 4 no", "ad show-interstitial 1"}},
    };
    // One level serves all the rows, so whatever a handler changes is still there for the next
    // one; only the readiness and the trace are reset between them.
    load();
    step();
    for (const Case& c : cases) {
        // All five placements are switched off first. Otherwise the video at 3 from the first row
        // would still be ready in the second, which expects none.
        for (int p = 0; p <= 4; ++p) engine.ads().setReady(p, false);
        for (int p : c.ready) engine.ads().setReady(p, true);
        clearTrace();
        (gm().*c.action)();
        // The native advert's event is left out, as the table covers only rewarded videos and
        // interstitials. Comparing whole vectors also catches a further question asked after a
        // "yes".
        std::vector<std::string> adverts;
        for (auto& e : eventsStartingWith("ad "))
            if (e != "ad show-native") adverts.push_back(e);
        EXPECT_EQ(adverts, c.adverts) << c.name;
    }
}

TEST_F(GameManagerTest, SuccessUnlocksTheNextLevelTwoSecondsBeforeThePopup) {
    load();
    startPlaying();
    gm().onSuccess();
    // The level is number 2 with 2 open, so success raises the count to 3 within the call itself,
    // before the popup is due.
    EXPECT_EQ(engine.settings().getInt("openlevel"), 3);
    EXPECT_TRUE(ntaive->activeSelf());
    EXPECT_FALSE(hud().HUD->enabled());
    // The checks at 1.95 s and 2.05 s bracket the 2 s delay, leaving 0.05 s on each side for frame
    // lengths.
    runFor(1.95);
    EXPECT_FALSE(hud().LevelUpPopup->activeSelf());
    runFor(0.1);
    EXPECT_TRUE(hud().LevelUpPopup->activeSelf());
    EXPECT_TRUE(hud().PopCanvas->enabled());
    EXPECT_FALSE(hud().VehicleCanvas->enabled());
    EXPECT_EQ(engine.timeScale(), 1.0);                    // the level goes on behind the popup
    EXPECT_TRUE(eventsStartingWith("sound win").empty());  // ended from outside: no win sound
}

TEST_F(GameManagerTest, FailureNearlyFreezesTimeTwoSecondsLater) {
    load();
    startPlaying();
    gm().onFail();
    runFor(1.95);
    EXPECT_EQ(engine.timeScale(), 1.0);
    EXPECT_FALSE(hud().LevelFailPopup->activeSelf());
    runFor(0.1);
    EXPECT_TRUE(hud().LevelFailPopup->activeSelf());
    EXPECT_TRUE(hud().PopCanvas->enabled());
    // Not quite zero, unlike a pause: at this scale one real second moves game time by 0.00001 s.
    // Loading a level again puts it back to 1.
    EXPECT_EQ(engine.timeScale(), 0.00001);
    EXPECT_EQ(engine.settings().getInt("openlevel"), 2);  // nothing unlocked
}

// Pausing clears UseTimer in both kinds of level, so resuming cannot simply switch it on: it has
// to come back only where the level is timed. Each pass loads its own level for that reason.
TEST_F(GameManagerTest, PauseStopsTimeAndTheTimerAndResumeRestartsOnlyTimedLevels) {
    for (bool timed : {true, false}) {
        SCOPED_TRACE(timed ? "timed level" : "level without timer");
        Options o;
        o.timed = timed;
        load(o);
        startPlaying();
        EXPECT_EQ(lm().UseTimer, timed);
        EXPECT_EQ(hud().TimeText->transform().parent()->gameObject().activeSelf(), timed);
        clearTrace();
        // Pressed through the button, so its wiring to the handler is tested as well; if the click
        // is refused, the remaining checks mean nothing and the test stops.
        ASSERT_TRUE(hud().PauseButton->click());
        EXPECT_EQ(engine.timeScale(), 0.0);
        EXPECT_FALSE(lm().UseTimer);
        EXPECT_TRUE(hud().PausePopup->activeSelf());
        EXPECT_TRUE(hud().PopCanvas->enabled());
        EXPECT_FALSE(hud().HUD->enabled());
        // Only the last sound is compared, so another one may come before it.
        EXPECT_EQ(eventsStartingWith("sound").back(), "sound popup");
        gm().OnResume();
        EXPECT_EQ(engine.timeScale(), 1.0);
        EXPECT_EQ(lm().UseTimer, timed);
        EXPECT_FALSE(ntaive->activeSelf());
        EXPECT_FALSE(hud().PausePopup->activeSelf());
        EXPECT_FALSE(hud().PopCanvas->enabled());
        EXPECT_TRUE(hud().HUD->enabled());
        EXPECT_TRUE(hud().PlayerControls->enabled());
    }
}

TEST_F(GameManagerTest, DebugKeys) {
    load();
    startPlaying();
    // The debug keys act when released. Key 1 ends the level as a success, seen by the unlocked
    // level and interstitial 3; key 0 ends it as a failure, seen by interstitial 4.
    release(Key::Alpha1);
    step();
    EXPECT_EQ(engine.settings().getInt("openlevel"), 3);
    EXPECT_EQ(eventsStartingWith("ad show-interstitial 3").size(), 1u);
    release(Key::Alpha0);
    release(Key::Alpha1);  // 0 wins over 1 in the same frame
    step();
    EXPECT_EQ(eventsStartingWith("ad show-interstitial 4").size(), 1u);
    // The trace has not been cleared since the first release, so a count that is still 1 shows
    // that the second release of key 1 did nothing.
    EXPECT_EQ(eventsStartingWith("ad show-interstitial 3").size(), 1u);
}

TEST_F(GameManagerTest, VideoSkipPressedTwiceRewardsTwiceAndNeverAfterTheLevelIsLeft) {
    Options o;
    o.openLevel = 3;
    load(o);
    // Both scenes get a builder with a single root object, which is enough for a request to load
    // them to succeed.
    engine.scenes().registerBuilder("levelselecion", [](SceneBuilder& b) { b.root("LevelSelection"); });
    engine.scenes().registerBuilder("Loading", [](SceneBuilder& b) { b.root("LoadingScreen"); });
    startPlaying();
    engine.ads().setReady(0, true);
    gm().onVideoSkip();
    gm().onVideoSkip();
    // Each press adds its own listener and shows its own video. One watched event therefore runs
    // both listeners.
    EXPECT_EQ(engine.ads().onRewardedWatched.listenerCount(), 2u);
    EXPECT_EQ(eventsStartingWith("ad show-rewarded 0").size(), 2u);
    engine.ads().rewardedWatched();
    EXPECT_EQ(engine.settings().getInt("key"), 3);  // level 3 was open, so it is chosen
    step();
    EXPECT_EQ(engine.scenes().activeName(), "levelselecion");  // the later request wins

    // The level scene is gone: its handlers must not reach the removed game manager.
    engine.settings().setInt("key", 1);
    // The key now holds 1, a value the reward would not write, so a handler left over from the old
    // level would give itself away by changing it to 3.
    log.clear();
    engine.ads().rewardedWatched();
    step();
    EXPECT_EQ(engine.settings().getInt("key"), 1);
    EXPECT_EQ(engine.ads().onRewardedWatched.listenerCount(), 0u);
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(GameManagerTest, NextLevelOnlyChoosesAnUnlockedLevel) {
    load();  // level 2 of 2 open
    engine.scenes().registerBuilder("levelselecion", [](SceneBuilder& b) { b.root("LevelSelection"); });
    step();
    // Level 3 is still locked, so the choice stays at 2, but the level selection opens all the
    // same.
    gm().onNextLevel();
    EXPECT_EQ(engine.settings().getInt("key"), 2);
    step();
    EXPECT_EQ(engine.scenes().activeName(), "levelselecion");
}

TEST_F(GameManagerTest, ButtonsThatLeaveTheLevel) {
    struct Case {
        void (GameManager::*action)();
        const char* scene;
    };
    // A new level is loaded for each action, as the one before has left the scene. Reloading leads
    // back to the level's own scene name, so only "Menu" needs a builder.
    for (Case c : {Case{&GameManager::onReload, "spine"}, Case{&GameManager::onHome, "Menu"},
                   Case{&GameManager::onHomeSuccess, "Menu"}}) {
        load();
        engine.scenes().registerBuilder("Menu", [](SceneBuilder& b) { b.root("MenuScreen"); });
        step();
        // The buttons are pressed from the failure popup, 2.1 s after the failure, when time is
        // nearly frozen. Leaving must work without waiting for game time.
        gm().onFail();
        runFor(2.1);
        clearTrace();
        (gm().*c.action)();
        // Checked before the next step: the press itself makes one click sound and no advert call.
        EXPECT_EQ(events(), std::vector<std::string>{"sound click"});
        step();
        EXPECT_EQ(engine.scenes().activeName(), c.scene);
    }
}

TEST_F(GameManagerTest, RateOpensTheStorePage) {
    load();
    step();
    clearTrace();
    gm().onRateUs();
    EXPECT_EQ(events(), (std::vector<std::string>{"sound click", std::string("url ") + kDefaultStorePage}));
    // The saved address takes the place of the default one at the next press, without loading the
    // level again.
    engine.settings().setString(kStorePageKey, "https://example.org/truant");
    clearTrace();
    gm().onRateUs();
    EXPECT_EQ(events().back(), "url https://example.org/truant");
    clearTrace();
    // Declining makes the click sound but opens no page.
    gm().OnRateUsLater();
    EXPECT_EQ(events(), std::vector<std::string>{"sound click"});
}

TEST_F(GameManagerTest, StartOKInTheVehicleShowsTheVehicleControls) {
    load();
    runFor(6.05);
    // The state is set directly, without getting in, and the canvas's object is switched off.
    // StartOK must therefore both activate the object and enable the canvas.
    lm().SetPlayerState(PlayerState::onRide);
    hud().VehicleCanvas->gameObject().setActive(false);
    gm().StartOK();
    EXPECT_TRUE(hud().VehicleCanvas->gameObject().activeSelf());
    EXPECT_TRUE(hud().VehicleCanvas->enabled());
    EXPECT_FALSE(hud().PlayerControls->enabled());
    EXPECT_FALSE(hud().StartOKButton->gameObject().activeSelf());
}

TEST_F(GameManagerTest, HideObjectiveClosesTheList) {
    load();
    step();
    // Both are opened by hand first, so that finding them closed is the handler's doing.
    hud().PopCanvas->setEnabled(true);
    hud().ObjectiveList->show();
    gm().onHideObjective();
    EXPECT_FALSE(hud().PopCanvas->enabled());
    EXPECT_FALSE(hud().ObjectiveList->isExpanded());
}

TEST_F(GameManagerTest, MissingReferenceStopsTheHandlerAtThatStep) {
    load();
    startPlaying();
    // Kept so that the panel can be put back for the second half, where only PausePopup is to be
    // missing.
    Ref<GameObject> panel = gm().ntaive;
    gm().ntaive.reset();
    clearTrace();
    // Called by name through the engine: the handler's failure ends up as a line in the log and
    // the test goes on.
    engine.sendMessage(gm().gameObject(), "onSuccess");
    EXPECT_TRUE(log.contains("field ntaive (GameObject) is empty")) << log.dump();
    EXPECT_TRUE(eventsStartingWith("ad ").empty());  // nothing after the first step ran
    // The level is unlocked after the step that failed, so the count stays at 2.
    EXPECT_EQ(engine.settings().getInt("openlevel"), 2);

    gm().ntaive = panel;
    hud().PausePopup.reset();
    clearTrace();
    engine.sendMessage(gm().gameObject(), "OnPause");
    EXPECT_TRUE(log.contains("field PausePopup (GameObject) is empty")) << log.dump();
    EXPECT_TRUE(hud().PopCanvas->enabled());  // the steps before it stay done
    EXPECT_FALSE(hud().HUD->enabled());
    EXPECT_TRUE(eventsStartingWith("sound").empty());  // and the ones after it never ran
    // Together these checks pin down the order inside OnPause: the popup canvas goes on and the
    // HUD off before the popup is needed, while the sound, the timer and the time scale come after
    // it.
    EXPECT_TRUE(lm().UseTimer);
    EXPECT_EQ(engine.timeScale(), 1.0);
}

}  // namespace
}  // namespace truant::testing
