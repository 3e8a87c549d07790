// A play recorded as a playtest replays frame for frame: the window's finger and keys on a
// 1280 x 720 screen become clicks, keys and the finger's commands on the playtest's own
// screen, and the replay sees the same trace and the same widgets in every frame. A
// recording that meets a scene changed since fails on its line.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "apps/pointer_scene.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/joystick.h"
#include "platform/vehicle/vehicle_pedal.h"
#include "truant/game.h"
#include "truant/playtest_runner.h"
#include "truant/playtest_settings.h"
#include "truant/recorder.h"

namespace truant::app {
namespace {

namespace fs = std::filesystem;
// One step serves the engine, the recorder's start and each recorded frame.
constexpr double kFrame = 1.0 / 60.0;

// What the widgets are after a frame, and what the frame traced.
struct FrameState {
    // Lines traced since the previous state was taken; the first frame of a play also holds those
    // from loading the scene.
    std::vector<std::string> events;
    glm::vec2 knob{0.0f};
    bool pedal = false;
    int choice = 0;
    bool operator==(const FrameState&) const = default;
};

// Takes the trace lines out of the caller's list, so each line is counted in one frame only. The
// clear is needed because a moved-from vector has no guaranteed content. The lookups are
// dereferenced unchecked, so the scene has to be loaded with these three objects in it.
FrameState stateOf(Engine& engine, std::vector<std::string>& events) {
    FrameState s;
    s.events = std::move(events);
    events.clear();
    s.knob = engine.findByPath("Canvas/Area/Knob")->getComponent<Joystick>()->axes();
    s.pedal = engine.findByPath("Canvas/Pedal")->getComponent<VehiclePedal>()->held;
    s.choice = engine.findByPath("Canvas/Choice")->getComponent<Dropdown>()->value();
    return s;
}

// Takes the replay's states with the same stateOf that play uses, which makes the two lists
// comparable index by index. It holds references, so the engine and both lists must outlive it.
class Watch : public playtest::FrontEnd {
public:
    Watch(Engine& engine, std::vector<std::string>& events, std::vector<FrameState>& frames)
        : engine_(engine), events_(events), frames_(frames) {}
    void afterFrame(double) override { frames_.push_back(stateOf(engine_, events_)); }

private:
    Engine& engine_;
    std::vector<std::string>& events_;
    std::vector<FrameState>& frames_;
};

class Recording : public ::testing::Test {
protected:
    Recording() {
        Log::setEchoToStderr(false);
        folder_ = makeTemporaryFolder("truant-recording");
        fixtures::writePointerScene(folder_);
    }
    ~Recording() override {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // Plays on a window-sized screen, as the window does, and returns the recording.
    std::string play(std::vector<FrameState>& frames) {
        Engine engine;
        engine.settings().open(folder_ / "store");
        // Set before the recorder starts; the expectation of openlevel 4 at the end of the replay
        // depends on this value reaching the script.
        engine.settings().setInt("openlevel", 4);
        std::string name;
        EXPECT_TRUE(scenefiles::registerSceneFile(engine, folder_ / "touch.json", &name).empty());
        std::vector<std::string> events;
        // Connected before the scene loads, so the trace of loading lands in the first frame's
        // events.
        ScopedConnection sink =
            engine.onTrace().connect([&](uint64_t, double, const std::string& e) { events.push_back(e); });
        std::stringstream script;
        Recorder recorder(engine, script);
        // The script gets the engine's own seed, so random values can repeat in the replay. The
        // scene is named by its file alone, which lets the same script run against another folder.
        recorder.start("touch.json", kFrame, engine.random().seed());
        EXPECT_TRUE(engine.scenes().loadNow(name));

        const glm::vec2 screen(1280, 720);
        PlayerFinger finger(engine, screen);
        finger.setRecorder(&recorder);
        // Input given before this call belongs to the next frame: the engine runs, the recorder
        // counts the frame, then its state is kept, one entry per frame.
        auto frame = [&](int n = 1) {
            for (int i = 0; i < n; ++i) {
                engine.frame(kFrame);
                recorder.frameRan(kFrame);
                frames.push_back(stateOf(engine, events));
            }
        };
        auto at = [&](const char* path) {
            glm::vec2 centre;
            float scale;
            centreOf(*engine.findByPath(path), screen, centre, scale);
            return centre;
        };
        frame(3);
        // A click, and a press let go beside the button, which does nothing.
        finger.press(at("Canvas/Go"));
        frame();
        finger.lift(at("Canvas/Go"));
        frame();
        finger.press(at("Canvas/Go"));
        finger.move(at("Canvas/Go") + glm::vec2(0, 300));
        frame();
        finger.lift(at("Canvas/Go") + glm::vec2(0, 300));
        frame();
        // The joystick, pressed off its centre and dragged about, frame by frame.
        glm::vec2 stick = at("Canvas/Area/Knob");
        finger.press(stick + glm::vec2(20.3f, 10.7f));
        frame();
        for (int i = 0; i < 8; ++i) {
            finger.move(stick + glm::vec2(13.7f * i, -9.1f * i));
            // For i = 0, 3 and 6 the finger moves twice within one frame: at i = 3 to (41.1,
            // -27.3), then to (42.2, -27.3).
            if (i % 3 == 0) finger.move(stick + glm::vec2(13.7f * i + 1.1f, -9.1f * i));
            frame();
        }
        frame(2);
        // Lifts away from the last move, which was at (95.9, -63.7) for i = 7.
        finger.lift(stick + glm::vec2(300, 0));
        frame();
        // A pedal held, slid off, let go.
        finger.press(at("Canvas/Pedal"));
        frame(4);
        finger.move(at("Canvas/Pedal") - glm::vec2(400, 0));
        frame();
        finger.lift(at("Canvas/Pedal") - glm::vec2(400, 0));
        frame();
        // The dropdown opened, and its third option picked.
        finger.press(at("Canvas/Choice"));
        // Press and lift fall between the same two frames here, unlike the click on Go.
        finger.lift(at("Canvas/Choice"));
        frame();
        glm::vec2 third(0.0f);
        // The list is looked for after a frame has run with the dropdown open. Index 2 of the 3
        // options is "c", and the small offset from the rectangle's min corner puts the finger
        // inside it. If no list is laid out, third stays at (0, 0).
        for (const ScreenWidget& w : layoutWidgets(engine, screen))
            if (w.kind == WidgetKind::DropdownList) third = dropdownOptionRects(w, 3)[2].min + glm::vec2(20, 10);
        finger.press(third);
        frame();
        finger.lift(third);
        frame();
        // Keys.
        engine.input().pressKey(Key::Space);
        recorder.key(Key::Space, true);
        frame(2);
        engine.input().releaseKey(Key::Space);
        recorder.key(Key::Space, false);
        frame(3);
        recorder.finish();
        sink.disconnect();
        return script.str();
    }

    // Runs the script through the playtest runner. The trace handler fills events and Watch
    // empties it into frames after each frame, so both must refer to the same list.
    playtest::Outcome replay(const std::string& script, const fs::path& folder, std::vector<FrameState>& frames) {
        playtest::GameOptions options;
        std::vector<std::string> events;
        options.prepare = [&](Engine& engine) {
            engine.onTrace().connect([&](uint64_t, double, const std::string& e) { events.push_back(e); });
        };
        options.frontEnd = [&](Engine& engine) { return std::make_unique<Watch>(engine, events, frames); };
        return playtest::runScript(script, folder, options);
    }

    fs::path folder_;
};

// Finds the first line equal to wanted as a whole, counting from 1 as Outcome::line does; 0 means
// there is none. In "a\nb\n", "b" gives 2.
int lineOf(const std::string& script, const std::string& wanted) {
    std::istringstream in(script);
    std::string l;
    for (int n = 1; std::getline(in, l); ++n)
        if (l == wanted) return n;
    return 0;
}

TEST_F(Recording, APlayReplaysFrameForFrame) {
    std::vector<FrameState> played, replayed;
    std::string script = play(played);
    // A designer's expectation added at the end.
    script += "expect setting openlevel 4\nexpect field Canvas/Choice Dropdown.value 2\n";
    EXPECT_GT(lineOf(script, "click Canvas/Go"), 0) << script;
    EXPECT_GT(lineOf(script, "touch Canvas/Area/Knob"), 0) << script;
    playtest::Outcome o = replay(script, folder_, replayed);
    ASSERT_TRUE(o.ok) << o.line << ": " << o.message << "\n" << script;
    // An assertion rather than an expectation, because the loop indexes replayed by played's size.
    ASSERT_EQ(replayed.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(replayed[i].events, played[i].events) << "frame " << i + 1;
        EXPECT_EQ(replayed[i].knob, played[i].knob) << "frame " << i + 1;
        EXPECT_EQ(replayed[i].pedal, played[i].pedal) << "frame " << i + 1;
        EXPECT_EQ(replayed[i].choice, played[i].choice) << "frame " << i + 1;
    }
    // Guards against an empty success: two plays in which the knob never moved would also match.
    EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](auto& f) { return f.knob.y != 0.0f; }))
        << "the joystick was dragged";
    // The press that slid off Go must add no ping; the change from option 0 to 2 adds the second.
    int pings = 0;
    for (auto& f : played) pings += std::count(f.events.begin(), f.events.end(), "log ping");
    EXPECT_EQ(pings, 2) << "one click, one option picked";
}

TEST_F(Recording, AnObjectRenamedSinceFailsOnItsLine) {
    std::vector<FrameState> played, replayed;
    std::string script = play(played);
    fs::path changed = folder_ / "changed";
    // Created first, as writing the scene doesn't do it. Being inside folder_, it goes away with
    // the fixture.
    fs::create_directories(changed);
    fixtures::writePointerScene(changed, "Goo");
    playtest::Outcome o = replay(script, changed, replayed);
    EXPECT_FALSE(o.ok);
    // The frames before the click still replay, so the failure belongs to the first click on Go
    // and not to the start of the script.
    EXPECT_EQ(o.line, lineOf(script, "click Canvas/Go"));
    EXPECT_EQ(o.message, "no object at \"Canvas/Go\": \"Canvas\" has no child \"Go\" (did you mean \"Goo\"?)");
}

// Writes settings of many kinds through a recorder, parses the script and applies its setting
// commands to an empty store, which must end up equal to the first.
TEST(RecordedSettings, EveryValueTheStoreHoldsIsALineThatWritesItBack) {
    Log::setEchoToStderr(false);
    Engine engine;
    Settings& held = engine.settings();
    held.setInt("openlevel", 4);
    // Too big for a 32-bit int, whose largest value is 2147483647.
    held.setJson("big", 99999999999LL);
    held.setJson("volume", 0.5);
    held.setJson("whole", 2.0);
    // JSON has no number for infinity, so this value needs a form of its own in the script.
    held.setJson("far", std::numeric_limits<double>::infinity());
    held.setString("page", "https://example.org/a b \"q\" \\");
    // Text that looks like a number: the quotes checked below keep it from being read back as 7.
    held.setString("digits", "7");
    // The line break has to be escaped, or this setting would spill over into a second line of the
    // script.
    held.setString("note", "two\nlines");
    held.setJson("flag", true);
    held.setJson("list", json::array({1, "two"}));
    std::stringstream script;
    Recorder recorder(engine, script);
    // No frame runs in between, so the script holds just what start and finish write.
    recorder.start("Menu", kFrame, 1);
    recorder.finish();
    EXPECT_NE(script.str().find("setting volume 0.5\n"), std::string::npos) << script.str();
    EXPECT_NE(script.str().find("setting digits \"7\"\n"), std::string::npos) << script.str();

    playtest::Script parsed = playtest::parse(script.str());
    // gtest evaluates the streamed message only on failure, so errors[0] is read only when there
    // is an error.
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0].message << "\n" << script.str();
    Settings replayed;
    for (const playtest::Command& c : parsed.commands)
        if (c.op == playtest::Op::Setting) playtest::writeSetting(replayed, c.key, c.stored);
    // Compares the whole stores, so a lost or extra key fails as well as a changed value.
    EXPECT_EQ(replayed.values(), held.values()) << script.str();
}

}  // namespace
}  // namespace truant::app
