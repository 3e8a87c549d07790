// A player's mouse, touch and keys reach the game between frames as a playtest's commands
// do: a press and release on a button is `click`, keys are `key down` and `key up`, a drag
// on the on-screen joystick moves its knob.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/joystick.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_pedal.h"
#include "truant/game.h"
#include "truant/window/audio.h"
#include "truant/window/game_window.h"
#include "window/window_events.h"

namespace truant::window {
namespace {

namespace fs = std::filesystem;

class WindowInputTest : public ::testing::Test {
protected:
    WindowInputTest() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        Log::setEchoToStderr(false);
        data_ = app::makeTemporaryFolder("truant-window-input");
        engine.settings().open(data_);
        assets_ = fs::path(TRUANT_SOURCE_DIR) / "assets";
        EXPECT_TRUE(app::prepareGame(engine, assets_).empty());
        traceConnection_ =
            engine.onTrace().connect([this](uint64_t, double, const std::string& e) { trace.push_back(e); });
    }
    ~WindowInputTest() override {
        window_.reset();
        traceConnection_.disconnect();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    GameWindow& window() {
        if (!window_) {
            WindowOptions o;
            o.assets = assets_;
            window_ = std::make_unique<GameWindow>(engine, o);
        }
        return *window_;
    }
    glm::vec2 centreOf(const std::string& path) {
        ScreenRect r = engine.findByPath(path)->getComponent<RectTransform>()->screenRect(glm::vec2(window().size()));
        return r.min + r.size * 0.5f;
    }
    void push(Uint32 type, glm::vec2 at) { events::mouse(type, at); }
    void key(Uint32 type, SDL_Keycode k) { events::key(type, k); }
    // What the player did is read between frames; then a frame runs and is shown.
    void frame() {
        window().pumpEvents();
        engine.frame(1.0 / 60.0);
        window().afterFrame(1.0 / 60.0);
        window().present();
    }

    Engine engine;
    std::vector<std::string> trace;

private:
    fs::path data_, assets_;
    std::unique_ptr<GameWindow> window_;
    ScopedConnection traceConnection_;
};

TEST_F(WindowInputTest, APressAndReleaseOnAButtonClicksIt) {
    window();
    ASSERT_TRUE(engine.scenes().loadNow("Menu"));
    frame();
    glm::vec2 play = centreOf("Canvas/PlayButton");
    // Pressed on the button, let go beside it: no click.
    push(SDL_MOUSEMOTION, play);
    push(SDL_MOUSEBUTTONDOWN, play);
    push(SDL_MOUSEMOTION, play + glm::vec2(0, 300));
    push(SDL_MOUSEBUTTONUP, play + glm::vec2(0, 300));
    frame();
    EXPECT_EQ(engine.scenes().activeName(), "Menu");
    // A button that is not interactable refuses the click, as a playtest's click is refused.
    engine.findByPath("Canvas/PlayButton")->getComponent<Button>()->interactable = false;
    push(SDL_MOUSEBUTTONDOWN, play);
    push(SDL_MOUSEBUTTONUP, play);
    frame();
    EXPECT_EQ(engine.scenes().activeName(), "Menu");
    engine.findByPath("Canvas/PlayButton")->getComponent<Button>()->interactable = true;
    push(SDL_MOUSEBUTTONDOWN, play);
    push(SDL_MOUSEBUTTONUP, play);
    frame();
    EXPECT_EQ(engine.scenes().activeName(), "levelselecion");
    EXPECT_NE(std::find(trace.begin(), trace.end(), "ad show-interstitial 3"), trace.end());
}

TEST_F(WindowInputTest, KeysAreTheGamesKeysAndTheBackKeyIsEscape) {
    window();
    ASSERT_TRUE(engine.scenes().loadNow("levelselecion"));
    frame();
    key(SDL_KEYDOWN, SDLK_w);
    key(SDL_KEYDOWN, SDLK_1);
    frame();
    EXPECT_TRUE(engine.input().keyDown(Key::W));
    EXPECT_TRUE(engine.input().key(Key::Alpha1));
    key(SDL_KEYUP, SDLK_w);
    frame();
    EXPECT_TRUE(engine.input().keyUp(Key::W));
    EXPECT_FALSE(engine.input().key(Key::W));
    // Escape is the device's back key: on the level selection it goes back to the menu.
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    frame();
    key(SDL_KEYUP, SDLK_ESCAPE);
    frame();
    frame();
    EXPECT_EQ(engine.scenes().activeName(), "Menu");
}

TEST_F(WindowInputTest, DraggingTheJoystickMovesItsKnobWithinItsCircle) {
    auto file = fs::temp_directory_path() / ("truant-joystick-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"name": "Stick", "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "Area", "rect": {"anchor": [0, 1], "pivot": [0, 1], "position": [80, -80], "size": [300, 300]},
          "children": [{"name": "Knob", "rect": {"size": [120, 120]}, "components": [{"type": "Joystick"}]}]}]}]})";
    std::string name;
    ASSERT_TRUE(scenefiles::registerSceneFile(engine, file, &name).empty());
    window();
    ASSERT_TRUE(engine.scenes().loadNow(name));
    fs::remove(file);
    frame();
    Joystick& stick = *engine.findByPath("Canvas/Area/Knob")->getComponent<Joystick>();
    glm::vec2 centre = centreOf("Canvas/Area");
    float radius =
        engine.findByPath("Canvas/Area")->getComponent<RectTransform>()->screenRect(glm::vec2(window().size())).size.x /
        2;
    push(SDL_MOUSEBUTTONDOWN, centre);
    push(SDL_MOUSEMOTION, centre + glm::vec2(radius * 0.5f, 0));
    frame();
    EXPECT_NEAR(stick.horizontal(), 0.5f, 0.02f);
    EXPECT_NEAR(stick.vertical(), 0.0f, 0.02f);
    // Up the screen is forward; beyond the circle the knob stays on its edge.
    push(SDL_MOUSEMOTION, centre - glm::vec2(0, radius * 3));
    frame();
    EXPECT_NEAR(stick.vertical(), 1.0f, 0.02f);
    // Frozen while the game says so.
    stick.domove = true;
    push(SDL_MOUSEMOTION, centre + glm::vec2(radius, 0));
    frame();
    EXPECT_NEAR(stick.vertical(), 1.0f, 0.02f);
    stick.domove = false;
    push(SDL_MOUSEBUTTONUP, centre);
    frame();
    EXPECT_EQ(stick.axes(), glm::vec2(0.0f));
}

}  // namespace
}  // namespace truant::window

namespace truant::window {
namespace {

TEST_F(WindowInputTest, TheLevelsMusicLoopsAndItsEffectsAreHeard) {
    ASSERT_TRUE(window().soundOpen());
    ASSERT_TRUE(engine.scenes().loadNow("1"));
    frame();
    // The music source plays its clip looped from the level's start, on a channel of its own.
    ComponentId music = engine.findByPath("Level 1/AudioManager/Music")->getComponent<AudioSource>()->id();
    int channel = window().audio().channelOf(music);
    ASSERT_GE(channel, 0);
    Mix_Chunk* tune = Mix_GetChunk(channel);
    GameObject& start = *engine.findByPath("Level 1/UI/PopCanvas/StartOKButton");
    for (int i = 0; i < 900 && !start.activeInHierarchy(); ++i) frame();
    glm::vec2 ok = centreOf("Level 1/UI/PopCanvas/StartOKButton");
    size_t oneShots = window().audio().oneShotsStarted(), events = trace.size();
    push(SDL_MOUSEBUTTONDOWN, ok);
    push(SDL_MOUSEBUTTONUP, ok);
    frame();
    // The start button's click is heard over the music: every one-shot the frame played
    // starts on a channel. The click is short, so it is counted as started, not as still
    // playing, which depends on how busy the machine is.
    EXPECT_NE(std::find(trace.begin() + events, trace.end(), "sound click"), trace.end());
    auto played = std::count_if(trace.begin() + events, trace.end(), [](auto& e) { return e.rfind("sound ", 0) == 0; });
    EXPECT_EQ(window().audio().oneShotsStarted() - oneShots, static_cast<size_t>(played));
    EXPECT_EQ(window().audio().channelOf(music), channel) << "the music goes on";
    engine.findByPath("Level 1/AudioManager/Music")->setActive(false);
    frame();
    EXPECT_EQ(window().audio().channelOf(music), -1) << "the music stops with its source";
    EXPECT_FALSE(Mix_Playing(channel) && Mix_GetChunk(channel) == tune);
}

TEST_F(WindowInputTest, APedalIsHeldWhileThePointerIsDownOnIt) {
    window();
    ASSERT_TRUE(engine.scenes().loadNow("1"));
    frame();
    // As when the player drives: the vehicle's controls are up.
    engine.findByPath("Level 1/UI/VehicleCanvas")->getComponent<Canvas>()->setEnabled(true);
    VehiclePedal& go = *engine.findByPath("Level 1/UI/VehicleCanvas/Accelerate")->getComponent<VehiclePedal>();
    glm::vec2 at = centreOf("Level 1/UI/VehicleCanvas/Accelerate");
    push(SDL_MOUSEBUTTONDOWN, at);
    frame();
    EXPECT_TRUE(go.held);
    // Sliding off it keeps it held until the finger lifts.
    push(SDL_MOUSEMOTION, at + glm::vec2(-400, 0));
    frame();
    EXPECT_TRUE(go.held);
    push(SDL_MOUSEBUTTONUP, at + glm::vec2(-400, 0));
    frame();
    EXPECT_FALSE(go.held);
}

TEST_F(WindowInputTest, TheGamesOrientationTurnsTheWindow) {
    window();
    ASSERT_TRUE(engine.scenes().loadNow("Menu"));
    frame();
    EXPECT_EQ(window().size(), glm::ivec2(1280, 720));
    engine.device().setOrientation(ScreenOrientation::Portrait);
    frame();
    EXPECT_EQ(window().size(), glm::ivec2(720, 1280));
    engine.device().setOrientation(ScreenOrientation::LandscapeLeft);
    frame();
    EXPECT_EQ(window().size(), glm::ivec2(1280, 720));
}

}  // namespace
}  // namespace truant::window
