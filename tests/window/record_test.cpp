// A play of level 1 in the window, recorded as a playtest while SDL hands the window a
// player's mouse and keys, replays headless with the same trace, frame for frame, and ends
// with the player where the window left it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "truant/game.h"
#include "truant/playtest_runner.h"
#include "truant/recorder.h"
#include "truant/trace.h"
#include "truant/window/game_window.h"
#include "truant/window/play_session.h"
#include "window/window_events.h"

namespace truant::window {
namespace {

namespace fs = std::filesystem;
using namespace events;
// The recorder and the session are both given this one length, so a recorded frame and a frame
// played in the window advance the game by the same time.
constexpr double kFrame = 1.0 / 60.0;

TEST(WindowRecordTest, APlayOfLevel1RecordedInTheWindowReplaysHeadlessFrameForFrame) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    Log::setEchoToStderr(false);
    const fs::path assets = fs::path(TRUANT_SOURCE_DIR) / "assets";
    fs::path data = app::makeTemporaryFolder("truant-record");
    // One "frame event" line for each trace event. Like the script and the player's place, it is
    // declared outside the block, because it is compared after the first engine has gone.
    std::vector<std::string> played;
    std::stringstream script;
    glm::vec3 playerAt(0.0f);
    {
        Engine engine;
        engine.settings().open(data);
        ASSERT_TRUE(app::prepareGame(engine, assets).empty());
        // Connected before the scene loads, so the events of the load itself are kept. The time
        // argument is dropped: the two plays are compared by frame number and text.
        ScopedConnection sink = engine.onTrace().connect(
            [&](uint64_t frame, double, const std::string& e) { played.push_back(std::to_string(frame) + " " + e); });
        WindowOptions o;
        o.assets = assets;
        o.mute = true;
        GameWindow window(engine, o);
        app::Recorder recorder(engine, script);
        // Recording starts before the load and takes the seed the engine already has, so the
        // script covers the play from its first frame.
        recorder.start("1", kFrame, engine.random().seed());
        ASSERT_TRUE(engine.scenes().loadNow("1"));
        SessionOptions s;
        s.frameTime = kFrame;
        s.paced = false;
        PlaySession session(engine, window, &recorder, s);
        auto turn = [&](int n = 1) {
            for (int i = 0; i < n; ++i) session.step();
        };
        // Works out the place at the moment of the call, for the window's present size. The object
        // must exist by then, as the result of the search is dereferenced.
        auto centre = [&](const char* path) {
            glm::vec2 c;
            float scale;
            EXPECT_TRUE(app::centreOf(*engine.findByPath(path), glm::vec2(window.size()), c, scale)) << path;
            return c;
        };

        GameObject& start = *engine.findByPath("Level 1/UI/PopCanvas/StartOKButton");
        // Waits at most 900 turns, which is 15 seconds of game time at 1/60, and goes on at the
        // first turn the button is active.
        for (int i = 0; i < 900 && !start.activeInHierarchy(); ++i) turn();
        glm::vec2 ok = centre("Level 1/UI/PopCanvas/StartOKButton");
        mouse(SDL_MOUSEMOTION, ok);
        mouse(SDL_MOUSEBUTTONDOWN, ok);
        // The press gets a turn of its own before the release is pushed, so the game has a frame
        // with the button held down.
        turn();
        mouse(SDL_MOUSEBUTTONUP, ok);
        turn(3);
        // Walking with W, then with the on-screen joystick, forward and to the right.
        key(SDL_KEYDOWN, SDLK_w);
        turn(30);
        key(SDL_KEYUP, SDLK_w);
        turn(2);
        glm::vec2 stick = centre("Level 1/UI/PlayerControls/JoystickArea/Knob");
        mouse(SDL_MOUSEMOTION, stick);
        // Window y grows downwards, so a negative offset pushes the stick up. All offsets count
        // from the centre read before the drag, wherever the knob has moved since.
        mouse(SDL_MOUSEBUTTONDOWN, stick + glm::vec2(3, -5));
        turn();
        for (int i = 1; i <= 40; ++i) {
            // One small move a turn: (1.7, -2.3) at first and (68, -92) at the fortieth, which is
            // also where the button is let go.
            mouse(SDL_MOUSEMOTION, stick + glm::vec2(1.7f * i, -2.3f * i));
            turn();
        }
        // Ten turns without a mouse event: the replay has to keep the stick held as well as move
        // it.
        turn(10);
        mouse(SDL_MOUSEBUTTONUP, stick + glm::vec2(68, -92));
        turn(5);
        // The debug key wins the level.
        key(SDL_KEYDOWN, SDLK_1);
        turn();
        key(SDL_KEYUP, SDLK_1);
        GameObject& levelUp = *engine.findByPath("Level 1/UI/PopCanvas/LevelUpPopup");
        for (int i = 0; i < 300 && !levelUp.activeSelf(); ++i) turn();
        turn(2);
        ASSERT_TRUE(levelUp.activeSelf()) << script.str();
        recorder.finish();
        playerAt = engine.findByPath("Level 1/Player")->transform().position();
        // Cut before the block ends, so nothing traced while the scene and engine are torn down
        // gets into the list.
        sink.disconnect();
    }
    std::string recording = script.str();
    EXPECT_NE(recording.find("click \"Level 1/UI/PopCanvas/StartOKButton\""), std::string::npos) << recording;
    EXPECT_NE(recording.find("drag \"Level 1/UI/PlayerControls/JoystickArea/Knob\""), std::string::npos) << recording;
    // The search begins at the scene line, so a "#" in the lines before it does not count.
    EXPECT_EQ(recording.find("#", recording.find("scene 1")), std::string::npos)
        << "nothing the replay could not repeat:\n"
        << recording;

    // Headless, from a fresh store, the recording with a designer's expectations added.
    std::vector<std::string> replayed;
    playtest::GameOptions options;
    options.assetsDir = assets;
    options.prepare = [&](Engine& engine) {
        engine.onTrace().connect(
            [&](uint64_t frame, double, const std::string& e) { replayed.push_back(std::to_string(frame) + " " + e); });
    };
    std::string expectations = "expect shown \"Level 1/UI/PopCanvas/LevelUpPopup\"\nexpect setting openlevel 2\n" +
                               std::string("expect position \"Level 1/Player\" ") + formatNumber(playerAt.x) + " " +
                               formatNumber(playerAt.y) + " " + formatNumber(playerAt.z) + " ~0.00001\n";
    // The expectations follow the last recorded line, so they are checked where the recording
    // stopped.
    playtest::Outcome o = playtest::runScript(recording + expectations, assets, options);
    ASSERT_TRUE(o.ok) << o.line << ": " << o.message;
    // Two traces that are both nearly empty would also be equal, so the play must have left a fair
    // number of events.
    EXPECT_GT(played.size(), 20u);
    EXPECT_EQ(replayed, played);
    std::error_code ec;
    fs::remove_all(data, ec);
}

}  // namespace
}  // namespace truant::window
