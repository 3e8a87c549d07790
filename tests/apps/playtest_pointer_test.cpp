// A playtest's finger: touch, drag and release on a 1920 x 1080 screen, pressing what a
// player's finger would press there, and the mistakes a script can make with it.
#include <gtest/gtest.h>

#include "apps/pointer_scene.h"
#include "platform/engine/engine.h"
#include "platform/ui/joystick.h"
#include "truant/game.h"
#include "truant/playtest_runner.h"

namespace truant::playtest {
namespace {

namespace fs = std::filesystem;

// The knob's axes after every frame the script ran.
class KnobWatch : public FrontEnd {
public:
    // Both are kept as references, so the engine and the list must outlive the watcher; the list
    // belongs to the fixture.
    KnobWatch(Engine& engine, std::vector<glm::vec2>& axes) : engine_(engine), axes_(axes) {}
    void afterFrame(double) override {
        // A frame without the knob adds nothing, so an index into the list matches a frame only
        // while the knob's scene is loaded.
        if (GameObject* o = engine_.findByPath("Canvas/Area/Knob"))
            axes_.push_back(o->getComponent<Joystick>()->axes());
    }

private:
    Engine& engine_;
    std::vector<glm::vec2>& axes_;
};

class PlaytestFinger : public ::testing::Test {
protected:
    PlaytestFinger() {
        Log::setEchoToStderr(false);
        folder_ = app::makeTemporaryFolder("truant-finger");
        fixtures::writePointerScene(folder_);
        // Every run builds its own watcher for its own engine, but all of them write to the
        // fixture's one list.
        options_.frontEnd = [this](Engine& engine) { return std::make_unique<KnobWatch>(engine, axes); };
    }
    ~PlaytestFinger() override {
        // The overload with an error code does not throw for a file system error, which would end
        // the program if it left a destructor.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    Outcome run(const std::string& script) {
        // Without this the axes of an earlier run would stand before those of the new one.
        axes.clear();
        return runScript("scene touch.json\n" + script, folder_, options_);
    }
    std::vector<glm::vec2> axes;

private:
    fs::path folder_;
    GameOptions options_;
};

TEST_F(PlaytestFinger, WhatAFingerPresses) {
    struct Case {
        const char* name;
        const char* script;
    };
    // The ping in the log stands for a click or a picked option, so counting it also catches one
    // that fires twice. The point 1600 540 picks option 2 while the list is open; in the last case
    // the same point must do nothing, which proves that the list was closed.
    const Case cases[] = {
        {"a touch and a release on a button click it", R"(
touch Canvas/Go
expect not-seen "log ping"
release
expect count "log ping" 1)"},
        {"let go beside the button, it is not clicked", R"(
touch Canvas/Go
drag Canvas/Go 0 400
release
expect not-seen "log ping")"},
        {"dragged off and back, it is", R"(
touch Canvas/Go
drag Canvas/Go 0 400 over 0.2
drag Canvas/Go 10 -5
release
expect count "log ping" 1)"},
        {"a pedal is held while the finger is down, wherever it goes", R"(
touch Canvas/Pedal
step
expect field Canvas/Pedal VehiclePedal.held true
drag Canvas/Pedal -600 0 over 0.1
expect field Canvas/Pedal VehiclePedal.held true
release
expect field Canvas/Pedal VehiclePedal.held false)"},
        {"a dropdown opens on a tap and an option of its list is picked by a point", R"(
touch Canvas/Choice
release
step
touch 1600 540
release
expect field Canvas/Choice Dropdown.value 2
expect count "log ping" 1)"},
        {"a press on nothing closes an open list", R"(
touch Canvas/Choice
release
touch 1900 1000
release
touch 1600 540
release
expect field Canvas/Choice Dropdown.value 0
expect not-seen "log ping")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(c.script);
        EXPECT_TRUE(o.ok) << "line " << o.line << ": " << o.message;
    }
}

TEST_F(PlaytestFinger, TheJoystickFollowsTheFingerFromTheCentreOfItsCircle) {
    // The circle's radius is 150 reference pixels; up the screen is forward.
    Outcome o = run(R"(
touch Canvas/Area/Knob
drag Canvas/Area/Knob 75 0
step
drag Canvas/Area/Knob 0 -600 over 0.05
release
step)");
    ASSERT_TRUE(o.ok) << o.line << ": " << o.message;
    ASSERT_EQ(axes.size(), 5u);  // a step, three frames of the drag, a step
    // 75 of the radius of 150 is half way to the right.
    EXPECT_EQ(axes[0], glm::vec2(0.5f, 0.0f));
    // Evenly over three frames of 1/60 s, from (75, 0) to (0, -600): a third of the way is
    // (50, -200), beyond the circle, so on its edge; the last frame is at the end.
    float edge = std::hypot(50.0f, 200.0f);
    // The distance is about 206, so the expected axes are about 0.243 and 0.970: the direction is
    // kept and the length cut to 1.
    EXPECT_NEAR(axes[1].x, 50.0f / edge, 1e-5f);
    EXPECT_NEAR(axes[1].y, 200.0f / edge, 1e-5f);
    // The finger ends 600 up, four times the radius, and the axis stops at 1. The script's upward
    // offset is negative while the forward axis is positive.
    EXPECT_EQ(axes[3], glm::vec2(0.0f, 1.0f));
    EXPECT_EQ(axes[4], glm::vec2(0.0f)) << "it springs back when the finger lifts";
}

// Messages are compared whole, so a change of wording has to be made here too.
TEST_F(PlaytestFinger, MistakesFailOnTheirLineWithWhatWentWrong) {
    struct Case {
        const char* script;
        int line;
        std::string message;
    };
    // The line is 2 for a single command because of the scene line in front, and 3 where a second
    // command is the one at fault. A touch at x 1920 is refused on a screen 1920 wide, since the
    // last column is 1919.
    const Case cases[] = {
        {"touch Canvas/Away", 2, "cannot touch \"Canvas/Away\": it is hidden"},
        {"touch Canvas/Under", 2, "cannot touch \"Canvas/Under\": \"Canvas/Cover\" is on top of it at its centre"},
        {"touch Logic", 2, "cannot touch \"Logic\": it has no rect on the screen (no RectTransform)"},
        {"touch Canvas/Goo", 2, "no object at \"Canvas/Goo\": \"Canvas\" has no child \"Goo\" (did you mean \"Go\"?)"},
        {"touch 1920 10", 2, "touch: 1920 10 is off the 1920 x 1080 screen"},
        {"release", 2, "release: the finger is not down"},
        {"touch Canvas/Go\ntouch Canvas/Pedal", 3,
         "touch: the finger is already down on \"Canvas/Go\"; release it first"},
        {"drag Canvas/Nowhere 1 2", 2, "no object at \"Canvas/Nowhere\": \"Canvas\" has no child \"Nowhere\""},
        {"touch", 2, "touch: the object path (or X Y) is missing"},
        {"touch 1 2 3", 2, "touch: expected an object path or X Y (two numbers), not 3 words"},
        {"drag Canvas/Go x 2", 2, "drag: DX must be a number, not \"x\""},
        {"drag Canvas/Go 1", 2, "drag: DY is missing"},
        {"drag Canvas/Go 1 2 during 3", 2, "drag: expected over SECONDS, not \"during\""},
        {"drag Canvas/Go 1 2 over", 2, "drag: the seconds are missing"},
        {"drag Canvas/Go 1 2 over -1", 2, "drag: the seconds must not be negative"},
        {"release now", 2, "release: unexpected \"now\" at the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Outcome o = run(c.script);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.line, c.line);
        EXPECT_EQ(o.message, c.message);
    }
}

}  // namespace
}  // namespace truant::playtest
