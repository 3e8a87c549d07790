// The main menu and its exit confirmation.
#include "frontend/menu.h"
#include "platform/services/store_page.h"
#include "platform/ui/widgets.h"
#include "support/harness.h"
#include "trace_capture.h"

namespace truant {
namespace {

// Runs the main menu's button operations by name and checks what they leave behind: the active
// scene, the exit popup, and the advert, quit and address requests that reach the engine. The
// fixture builds a Menu scene whose popup starts hidden, and steps one frame before each test. The
// hiding of the popup depends on elapsed time, so those tests advance the clock with runFor and
// their numbers add up from the first press.
class MenuTest : public testing::EngineTest {
protected:
    MenuTest() {
        engine.scenes().registerBuilder("levelselecion", [](SceneBuilder& b) { b.root("LevelSelection"); });
        loadScene("Menu", [](SceneBuilder& b) {
            GameObject& canvas = b.root("Canvas");
            canvas.addComponent<Canvas>();
            GameObject& popup = b.child(canvas, "ExitPopup");
            popup.setActive(false);
            b.root("Menu").addComponent<menu>().exitpopup = popup;
        });
        screen = engine.findObjectOfType<menu>().get();
        popup = engine.findByPath("Canvas/ExitPopup");
        step();
    }
    // Runs a menu operation the way a button does.
    void tap(const char* operation) { engine.callOperation(*screen, *screen->type().op(operation)); }

    // As a member it is constructed before the constructor body runs, so it already records while
    // the scene is loaded.
    testing::TraceCapture trace{engine};
    menu* screen = nullptr;
    GameObject* popup = nullptr;
};

TEST_F(MenuTest, PlayAsksForInterstitialThreeAndLeavesAtOnceAdvertOrNot) {
    for (bool ready : {false, true}) {
        engine.ads().setReady(3, ready);
        ASSERT_TRUE(engine.scenes().loadNow("Menu"));
        // loadNow builds a new menu, so the pointer taken by the constructor can no longer be
        // used.
        screen = engine.findObjectOfType<menu>().get();
        // Emptied so that the last event checked below comes from this press.
        trace.events.clear();
        tap("play");
        EXPECT_EQ(trace.events.back(), "ad show-interstitial 3");
        step();
        EXPECT_EQ(engine.scenes().activeName(), "levelselecion") << ready;
    }
}

TEST_F(MenuTest, ExitAsksForInterstitialZeroAndShowsThePopup) {
    tap("exit");
    EXPECT_EQ(trace.count("ad show-interstitial 0"), 1);
    EXPECT_TRUE(popup->activeSelf());
}

TEST_F(MenuTest, NoHidesThePopupOneSecondLaterEvenWhenPressedTwice) {
    tap("exit");
    tap("exitno");
    runFor(0.5);
    tap("exitno");
    // This is 0.95 s after the first press, just short of the second. The next 0.1 s passes it, so
    // the popup hides at the first routine's time: pressing again at 0.5 s does not restart the
    // wait. The second routine is due at 1.5 s, within the final run.
    runFor(0.45);
    EXPECT_TRUE(popup->activeSelf());
    runFor(0.1);
    EXPECT_FALSE(popup->activeSelf());
    runFor(1.0);  // the second routine ends too, on a popup already hidden
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(MenuTest, YesQuitsAtOnceDuringTheWait) {
    tap("exit");
    tap("exitno");
    runFor(0.3);
    tap("exityes");
    EXPECT_TRUE(engine.device().quitRequested());
    EXPECT_EQ(trace.count("quit"), 1);
}

TEST_F(MenuTest, RateOpensTheStorePageSetting) {
    tap("rateus");
    EXPECT_EQ(engine.device().headlessApp().lastUrl, kDefaultStorePage);
    // Changed with the menu already open: the address is read at each press, not kept from the
    // start.
    engine.settings().setString("store_page", "https://example.org/truant");
    tap("rateus");
    EXPECT_EQ(engine.device().headlessApp().lastUrl, "https://example.org/truant");
}

TEST_F(MenuTest, StartsAtNormalSpeedInLandscape) {
    // Both values are set wrong before the load, so the checks pass only if the menu itself
    // restores them.
    engine.setTimeScale(0.0);
    engine.device().setOrientation(ScreenOrientation::Portrait);
    ASSERT_TRUE(engine.scenes().loadNow("Menu"));
    step();
    EXPECT_EQ(engine.timeScale(), 1.0);
    EXPECT_EQ(engine.device().headlessApp().orientation, ScreenOrientation::LandscapeLeft);
}

}  // namespace
}  // namespace truant
