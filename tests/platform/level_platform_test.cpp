/*
 * Checks that queued screen fades play back to back on real time, and that a frozen joystick keeps
 * its last axes. Fades are requested up front and time is then moved on with step(), so coverage
 * follows the total time stepped, even at a time scale of 0. The joystick needs no steps: its axes
 * change within the drag() and abc() calls.
 */
#include "platform/services/screen_fader.h"

#include "platform/ui/joystick.h"
#include "support/harness.h"

namespace truant {
namespace {

using testing::EngineTest;
using LevelPlatformTest = EngineTest;

TEST_F(LevelPlatformTest, RequestsPlayOneAfterAnother) {
    std::vector<std::string> trace;
    engine.onTrace().connect([&](uint64_t, double, const std::string& e) { trace.push_back(e); });
    ScreenFader& fader = make("Fader").addComponent<ScreenFader>();
    EXPECT_EQ(fader.coverage(), 1.0f);  // a new fader covers the screen
    fader.fadeReveal(1.0f);
    fader.fadeCover(0.5f);
    fader.fadeReveal(0.25f);
    EXPECT_EQ(trace, (std::vector<std::string>{"fade reveal 1", "fade cover 0.5", "fade reveal 0.25"}));
    struct Sample {
        double at;
        float coverage;
    };
    double now = 0.0;
    // The fades span 0 to 1, 1 to 1.5 and 1.5 to 1.75 seconds. At 1.625 the last one is half done,
    // hence 0.5.
    for (Sample s : {Sample{0.5, 0.5f}, Sample{1.0, 0.0f}, Sample{1.25, 0.5f}, Sample{1.5, 1.0f}, Sample{1.625, 0.5f},
                     Sample{2.0, 0.0f}}) {
        // step() takes the time since the last sample, not the absolute time: going from 1.0 to
        // 1.25 steps 0.25.
        step(s.at - now);
        now = s.at;
        EXPECT_NEAR(fader.coverage(), s.coverage, 1e-5) << "at " << s.at;
    }
    EXPECT_FALSE(fader.fading());
}

TEST_F(LevelPlatformTest, RunsOnRealTimeAndTakesBadDurationsAsInstant) {
    ScreenFader& fader = make("Fader").addComponent<ScreenFader>();
    engine.setTimeScale(0.0);
    fader.fadeReveal(1.0f);
    step(0.5);
    EXPECT_NEAR(fader.coverage(), 0.5f, 1e-5);
    step(0.5);
    fader.fadeCover(-2.0f);
    fader.fadeCover(std::nanf(""));
    // A step of zero length must be enough to finish both queued covers.
    step(0.0);
    EXPECT_EQ(fader.coverage(), 1.0f);
    EXPECT_FALSE(fader.fading());
    EXPECT_EQ(fader.squareFill({0.0f, 0.0f}), 1.0f);
    EXPECT_EQ(fader.squareFill({1.0f, 1.0f}), 1.0f);
}

TEST_F(LevelPlatformTest, JoystickIgnoresDragsWhileFrozen) {
    Joystick& stick = make("Stick").addComponent<Joystick>();
    stick.drag({0.3f, -0.4f});
    EXPECT_FLOAT_EQ(stick.horizontal(), 0.3f);
    EXPECT_FLOAT_EQ(stick.vertical(), -0.4f);
    stick.domove = true;
    stick.drag({1.0f, 1.0f});
    EXPECT_FLOAT_EQ(stick.horizontal(), 0.3f);
    // The reset to zero works even while domove still blocks drags.
    stick.abc();
    EXPECT_EQ(stick.axes(), glm::vec2(0.0f));
}

}  // namespace
}  // namespace truant
