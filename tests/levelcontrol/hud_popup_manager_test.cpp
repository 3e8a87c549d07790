/*
 * Exercises the HUD manager in a loaded level: the opening fade, the switching of control sets
 * between walking and riding, the objective list and the timed message. The tests call its methods
 * directly, or by name where a reference is missing, and read the result from the canvases, the
 * joystick, the dropdown and the trace. Which controls appear depends on the level manager's
 * player state at the moment of the call, so tests set that state first. Values are often set to
 * the opposite of what is expected beforehand, so that a call which does nothing fails the check.
 */
#include <gmock/gmock.h>

#include "levelcontrol/spine_scene.h"
#include "platform/services/screen_fader.h"

namespace truant::testing {
namespace {

using ::testing::ElementsAre;
using HudTest = SpineTest;

// Returning true from the visitor keeps the walk going, so the whole scene is counted. An object
// counts once.
int fadersInScene(Engine& e) {
    int n = 0;
    e.forEachObject([&](GameObject& o) {
        n += o.getComponent<ScreenFader>() ? 1 : 0;
        return true;
    });
    return n;
}

TEST_F(HudTest, FirstRunHidesTheHudAndRevealsThroughAFaderMadeFromTheTemplate) {
    load();
    step();
    EXPECT_FALSE(hud().HUD->enabled());
    EXPECT_FALSE(hud().VehicleCanvas->enabled());
    EXPECT_FALSE(hud().PlayerControls->enabled());
    ASSERT_TRUE(hud().fader);
    EXPECT_EQ(fadersInScene(engine), 1);
    EXPECT_THAT(eventsStartingWith("fade"), ElementsAre("fade reveal 1"));
    // The reveal lasts 1 s, so after 1.1 s the fader must cover nothing.
    runFor(1.1);
    EXPECT_EQ(hud().fader->coverage(), 0.0f);
}

TEST_F(HudTest, TheScenesOwnFaderIsReused) {
    Options o;
    o.sceneFader = true;
    load(o);
    step();
    // Still one fader: finding the scene's own keeps a second from being made from the template,
    // and the name tells which one it is.
    EXPECT_EQ(fadersInScene(engine), 1);
    EXPECT_EQ(hud().fader->gameObject().name(), "SceneFader");
}

TEST_F(HudTest, ShowHudEnablesTheControlSetOfThePlayerState) {
    load();
    step();
    hud().onShowHUD();
    EXPECT_TRUE(hud().HUD->enabled());
    EXPECT_TRUE(hud().PlayerControls->enabled());
    EXPECT_FALSE(hud().VehicleCanvas->enabled());
    // Hidden before the state changes, so that the second call has to choose the canvas anew.
    hud().onHideHUD();
    lm().SetPlayerState(PlayerState::onRide);
    hud().onShowHUD();
    EXPECT_TRUE(hud().HUD->enabled());
    EXPECT_TRUE(hud().VehicleCanvas->enabled());
    EXPECT_FALSE(hud().PlayerControls->enabled());
}

TEST_F(HudTest, HideControlFreezesTheJoystickUntilShownOnFoot) {
    load();
    startPlaying();
    // Pointer conversion starts off and the stick starts deflected, so the checks after hiding see
    // both of them change.
    engine.input().setTouchToPointer(false);
    stick().drag({0.5f, 0.25f});
    hud().VehicleCanvas->setEnabled(true);
    hud().onhideControl();
    EXPECT_FALSE(hud().PauseButton->gameObject().activeSelf());
    EXPECT_FALSE(hud().PlayerControls->enabled());
    EXPECT_FALSE(hud().VehicleCanvas->enabled());
    EXPECT_TRUE(engine.input().touchToPointer());
    EXPECT_EQ(stick().axes(), glm::vec2(0.0f));
    stick().drag({1.0f, 0.0f});
    EXPECT_EQ(stick().axes(), glm::vec2(0.0f));  // drags move nothing

    // In the vehicle: only the vehicle controls come back.
    lm().SetPlayerState(PlayerState::onRide);
    // Riding restores the vehicle canvas alone. The pause button stays hidden and the stick stays
    // frozen, so the drag below still reads 0.
    hud().onshowcontrol();
    EXPECT_TRUE(hud().VehicleCanvas->enabled());
    EXPECT_FALSE(hud().PauseButton->gameObject().activeSelf());
    EXPECT_FALSE(hud().PlayerControls->enabled());
    stick().drag({1.0f, 0.0f});
    EXPECT_EQ(stick().horizontal(), 0.0f);

    // On foot: everything comes back.
    lm().SetPlayerState(PlayerState::onFoot);
    // The object itself is switched off here, so showing the controls must activate it as well as
    // enable its canvas.
    hud().PlayerControls->gameObject().setActive(false);
    hud().onshowcontrol();
    EXPECT_TRUE(hud().PauseButton->gameObject().activeSelf());
    EXPECT_TRUE(hud().PlayerControls->enabled());
    EXPECT_TRUE(hud().PlayerControls->gameObject().activeSelf());
    // A drag of 2 to the right is cut to length 1, which also shows that the stick is live again.
    stick().drag({2.0f, 0.0f});
    EXPECT_EQ(stick().axes(), glm::vec2(1.0f, 0.0f));  // kept within the circle
}

TEST_F(HudTest, NoJoystickStopsTheControlSwitchesAtThatStep) {
    Options o;
    o.joystick = false;
    load(o);
    startPlaying();
    // Switched on as a marker: hiding the controls reaches this canvas only after the joystick, so
    // it stays on when the joystick is missing.
    hud().VehicleCanvas->setEnabled(true);
    engine.sendMessage(hud().gameObject(), "onhideControl");
    EXPECT_TRUE(log.contains("Joystick on \"UI/PlayerControls/JoystickArea/Knob\"")) << log.dump();
    EXPECT_FALSE(hud().PauseButton->gameObject().activeSelf());  // steps before it done
    EXPECT_FALSE(hud().PlayerControls->enabled());
    EXPECT_TRUE(hud().VehicleCanvas->enabled());  // steps after it not
}

TEST_F(HudTest, ObjectiveListSelectionIsClamped) {
    // Clearing the entries puts the selection back on the first one without a
    // notification; selecting then notifies only when it moves from there.
    struct Case {
        std::list<std::string> entries;
        int asked;
        int selected;
        int notifications;
    };
    load();
    step();
    Dropdown& list = *hud().ObjectiveList;
    int notified = 0;
    list.onValueChanged.addListener([&] { ++notified; });
    // Asking for 7 among three entries selects the last, index 2, with one notification for the
    // move from 0. Asking for -3 ends on 0, which is no move and so gives none; an empty list also
    // ends on 0 in silence.
    for (const Case& c : {Case{{"a", "b", "c"}, 1, 1, 1}, Case{{"a", "b", "c"}, 7, 2, 1}, Case{{"a", "b"}, -3, 0, 0},
                          Case{{"a", "b"}, 0, 0, 0}, Case{{}, 2, 0, 0}}) {
        // Old entries with the last one selected, so that anything left over would show. The
        // counter is cleared after this setup.
        list.options = {"x", "y", "z"};
        list.setValueWithoutNotify(2);
        notified = 0;
        hud().setObjectiveList(c.entries, c.asked);
        EXPECT_EQ(list.options, std::vector<std::string>(c.entries.begin(), c.entries.end()));
        EXPECT_EQ(list.value(), c.selected) << "asked " << c.asked;
        EXPECT_EQ(notified, c.notifications) << "asked " << c.asked;
    }
    hud().setObjectiveList({"Reach the gate", "Run home"}, 1);
    EXPECT_EQ(list.captionText->text, "Run home");
}

TEST_F(HudTest, TheFirstMessagesHideRemovesASecondMessageEarly) {
    load();
    step();
    Text& message = *hud().SpecialMessage;
    // A new message does not cancel the hide of the one before. The first hide is due at 2 s and
    // the second at 3 s, since the second message starts at 1 s. At 2.05 s the first hide has
    // already removed the second message; shown again by hand, it is removed once more by 3.05 s.
    hud().ShowMessage("you need to be out of your vehicle", 2.0f);
    EXPECT_TRUE(message.gameObject().activeSelf());
    runFor(1.0);
    hud().ShowMessage("you need to be in the vehicle", 2.0f);
    EXPECT_EQ(message.text, "you need to be in the vehicle");
    runFor(1.05);
    EXPECT_FALSE(message.gameObject().activeSelf());  // the first hide, 1 s into the second
    message.gameObject().setActive(true);
    runFor(1.0);
    EXPECT_FALSE(message.gameObject().activeSelf());  // the second's own hide

    // Without a duration only the text changes: the message is not shown and no hide is scheduled.
    hud().ShowMessage("only the text");
    EXPECT_EQ(message.text, "only the text");
    EXPECT_FALSE(message.gameObject().activeSelf());
    EXPECT_FALSE(hud().isInvoking("HideMessage"));
}

TEST_F(HudTest, MessagesWaitInGameTime) {
    load();
    step();
    hud().ShowMessage("you need to be in the vehicle", 2.0f);
    engine.setTimeScale(0.0);
    // Three real seconds would be more than the 2 s asked for, but at time scale 0 none of them
    // count. The whole wait is still ahead when time starts again.
    runFor(3.0);
    EXPECT_TRUE(hud().SpecialMessage->gameObject().activeSelf());
    engine.setTimeScale(1.0);
    runFor(2.05);
    EXPECT_FALSE(hud().SpecialMessage->gameObject().activeSelf());
}

}  // namespace
}  // namespace truant::testing
