// The inspector in the window, as a level designer uses it: F1 opens it, a click on a row
// of the scene tree selects the object, a field typed into changes the game at once (read
// back, and seen on the screen), and the game can be paused and stepped a frame or a fixed
// step at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"
#include "truant/game.h"
#include "truant/window/game_window.h"
#include "truant/window/play_session.h"
#include "window/window_events.h"

namespace truant::window {
namespace {

namespace fs = std::filesystem;
using namespace events;

class WindowInspectorTest : public ::testing::Test {
protected:
    WindowInspectorTest() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        Log::setEchoToStderr(false);
        data_ = app::makeTemporaryFolder("truant-inspector");
        engine.settings().open(data_);
        fs::path assets = fs::path(TRUANT_SOURCE_DIR) / "assets";
        EXPECT_TRUE(app::prepareGame(engine, assets).empty());
        // A blue panel in the middle of the screen, clear of the inspector's windows.
        fs::path file = data_ / "inspect.json";
        std::ofstream(file) << R"({"name": "Inspect", "objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
              {"name": "Panel", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [780, 330], "size": [360, 420]},
               "components": [{"type": "Image", "fields": {"color": [0, 0, 255, 255]}}]}]}]})";
        std::string name;
        EXPECT_TRUE(scenefiles::registerSceneFile(engine, file, &name).empty());
        WindowOptions o;
        o.assets = assets;
        o.inspector = true;
        window_ = std::make_unique<GameWindow>(engine, o);
        EXPECT_TRUE(engine.scenes().loadNow(name));
        SessionOptions s;
        s.frameTime = 1.0 / 60.0;
        s.paced = false;
        session_ = std::make_unique<PlaySession>(engine, *window_, nullptr, s);
    }
    ~WindowInspectorTest() override {
        session_.reset();
        window_.reset();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    void turn(int n = 1) {
        for (int i = 0; i < n; ++i) session_->step();
    }
    // A press and a release, each seen by the window in a turn of its own.
    void click(glm::vec2 at) {
        mouse(SDL_MOUSEMOTION, at);
        turn();
        mouse(SDL_MOUSEBUTTONDOWN, at);
        turn();
        mouse(SDL_MOUSEBUTTONUP, at);
        turn();
    }
    void tap(SDL_Keycode k, SDL_Scancode s) {
        key(SDL_KEYDOWN, k, s);
        turn();
        key(SDL_KEYUP, k, s);
        turn();
    }
    ScreenRect item(const std::string& key) {
        auto rect = window_->inspector()->itemRect(key);
        EXPECT_TRUE(rect) << "the inspector drew no " << key;
        return rect.value_or(ScreenRect{});
    }
    static glm::vec2 middle(ScreenRect r) { return r.min + r.size * 0.5f; }
    // Turns the mouse wheel over the object's panel until the item is in sight there.
    void scrollTo(const std::string& key) {
        for (int i = 0; i < 40; ++i) {
            ScreenRect panel = item("panel:object"), it = item(key);
            if (it.min.y >= panel.min.y && it.min.y + it.size.y <= panel.min.y + panel.size.y) return;
            mouse(SDL_MOUSEMOTION, middle(panel));
            wheel(it.min.y < panel.min.y ? 1 : -1);
            turn();
        }
        ADD_FAILURE() << key << " never came into sight";
    }
    void openInspector() {
        turn(2);
        EXPECT_FALSE(window_->inspectorOpen());
        tap(SDLK_F1, SDL_SCANCODE_F1);
        turn();
        ASSERT_TRUE(window_->inspectorOpen());
    }

    Engine engine;
    std::unique_ptr<GameWindow> window_;
    std::unique_ptr<PlaySession> session_;

private:
    fs::path data_;
};

TEST_F(WindowInspectorTest, ARowClickSelectsAndATypedFieldChangesTheGame) {
    openInspector();
    // The canvas's arrow opens it; a click on the panel's name selects the panel.
    ScreenRect canvas = item("row:Canvas");
    click({canvas.min.x + 8, middle(canvas).y});
    turn();
    ScreenRect panelRow = item("row:Canvas/Panel");
    click({panelRow.min.x + 40, middle(panelRow).y});
    GameObject& panel = *engine.findByPath("Canvas/Panel");
    EXPECT_EQ(window_->inspector()->selected(), panel.id());

    // The colour's green channel, typed in and taken with Enter.
    scrollTo("field:Image.color:1");
    click(middle(item("field:Image.color:1")));
    text("255");
    turn();
    key(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W);
    turn();
    EXPECT_FALSE(engine.input().key(Key::W)) << "typing into the inspector is not playing";
    key(SDL_KEYUP, SDLK_w, SDL_SCANCODE_W);
    tap(SDLK_RETURN, SDL_SCANCODE_RETURN);
    turn();
    Image& image = *panel.getComponent<Image>();
    EXPECT_EQ(image.color, (Color{0, 255, 255, 255})) << window_->inspector()->lastError();
    const TypeInfo& type = Registry::of<Image>();
    EXPECT_EQ(type.field("color")->write(&image), nlohmann::json::parse("[0, 255, 255, 255]"));

    // On the screen, the panel is cyan now.
    glm::ivec2 size;
    std::vector<unsigned char> rgba = window_->capture(size);
    ScreenRect drawn = panel.getComponent<RectTransform>()->screenRect(glm::vec2(window_->size()));
    glm::ivec2 at = glm::ivec2(middle(drawn));
    const unsigned char* px = rgba.data() + (static_cast<size_t>(at.y) * size.x + at.x) * 4;
    EXPECT_LE(px[0], 8);
    EXPECT_GE(px[1], 247);
    EXPECT_GE(px[2], 247);

    // A value the field's rules refuse is not taken, and says why.
    click(middle(item("field:Image.color:0")));
    text("300");
    tap(SDLK_RETURN, SDL_SCANCODE_RETURN);
    turn();
    EXPECT_EQ(image.color, (Color{0, 255, 255, 255}));
    EXPECT_NE(window_->inspector()->lastError().find("expected a channel from 0 to 255, found 300"), std::string::npos)
        << window_->inspector()->lastError();
}

TEST_F(WindowInspectorTest, PausedTheGameStepsAFrameOrAFixedStepAtATime) {
    openInspector();
    click(middle(item("time:pause")));
    ASSERT_TRUE(session_->time().paused);
    uint64_t frames = engine.frameCount();
    turn(5);
    EXPECT_EQ(engine.frameCount(), frames) << "paused, no frame runs";
    click(middle(item("time:frame")));
    turn();
    EXPECT_EQ(engine.frameCount(), frames + 1);
    double fixed = engine.clock().fixedTime;
    click(middle(item("time:fixed")));
    turn();
    EXPECT_NEAR(engine.clock().fixedTime - fixed, engine.clock().fixedDeltaTime, 1e-12);
    EXPECT_LE(engine.frameCount(), frames + 3) << "frames of 1/60 s reach the next fixed step in one or two";
    click(middle(item("time:pause")));
    turn();
    EXPECT_GT(engine.frameCount(), frames + 2);
}

}  // namespace
}  // namespace truant::window
