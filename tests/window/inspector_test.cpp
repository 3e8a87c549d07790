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
        // A blue panel in the middle of the screen, clear of the inspector's windows, placed
        // from a template of the file.
        file_ = data_ / "inspect.json";
        std::ofstream(file_) << R"({"name": "Inspect",
          "assets": {"panel": {"kind": "template", "object": {"name": "Panel",
            "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [780, 330], "size": [360, 420]},
            "components": [{"type": "Image", "fields": {"color": [0, 0, 255, 255]}}]}}},
          "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"place": "panel", "id": "panel"}]}]})";
        EXPECT_TRUE(scenefiles::registerSceneFile(engine, file_, &scene_).empty());
        WindowOptions o;
        o.assets = assets;
        o.inspector = true;
        window_ = std::make_unique<GameWindow>(engine, o);
        EXPECT_TRUE(engine.scenes().loadNow(scene_));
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
    // Opens the canvas's row by its arrow and selects the panel by a click on its name.
    GameObject& selectPanel() {
        ScreenRect canvas = item("row:Canvas");
        click({canvas.min.x + 8, middle(canvas).y});
        turn();
        ScreenRect panelRow = item("row:Canvas/Panel");
        click({panelRow.min.x + 40, middle(panelRow).y});
        GameObject& panel = *engine.findByPath("Canvas/Panel");
        EXPECT_EQ(window_->inspector()->selected(), panel.id());
        return panel;
    }
    // Types into a field's box and takes it with Enter.
    void typeInto(const std::string& key, const std::string& typed) {
        scrollTo(key);
        click(middle(item(key)));
        text(typed.c_str());
        tap(SDLK_RETURN, SDL_SCANCODE_RETURN);
        turn();
    }
    // The colour on the screen in the middle of the object's rect.
    glm::ivec3 colourOnScreen(GameObject& o) {
        glm::ivec2 size;
        std::vector<unsigned char> rgba = window_->capture(size);
        ScreenRect drawn = o.getComponent<RectTransform>()->screenRect(glm::vec2(window_->size()));
        glm::ivec2 at = glm::ivec2(middle(drawn));
        const unsigned char* px = rgba.data() + (static_cast<size_t>(at.y) * size.x + at.x) * 4;
        return {px[0], px[1], px[2]};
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
    fs::path file_;
    std::string scene_;

private:
    fs::path data_;
};

TEST_F(WindowInspectorTest, ARowClickSelectsAndATypedFieldChangesTheGame) {
    openInspector();
    GameObject& panel = selectPanel();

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
    glm::ivec3 px = colourOnScreen(panel);
    EXPECT_LE(px.r, 8);
    EXPECT_GE(px.g, 247);
    EXPECT_GE(px.b, 247);

    // A value the field's rules refuse is not taken, and says why.
    typeInto("field:Image.color:0", "300");
    EXPECT_EQ(image.color, (Color{0, 255, 255, 255}));
    EXPECT_NE(window_->inspector()->lastError().find("expected a channel from 0 to 255, found 300"), std::string::npos)
        << window_->inspector()->lastError();
}

TEST_F(WindowInspectorTest, SavedAsAVariantATunedFieldIsInTheFileWhenTheSceneLoadsAgain) {
    openInspector();
    GameObject& panel = selectPanel();
    typeInto("field:Image.color:1", "255");
    EXPECT_EQ(panel.getComponent<Image>()->color, (Color{0, 255, 255, 255})) << window_->inspector()->lastError();
    EXPECT_GE(colourOnScreen(panel).g, 247);
    ASSERT_EQ(window_->inspector()->unsavedChanges().size(), 1u);

    click(middle(item("scene:save")));
    EXPECT_NE(window_->inspector()->saveStatus().find("saved 1 field into"), std::string::npos)
        << window_->inspector()->saveStatus();
    EXPECT_TRUE(window_->inspector()->unsavedChanges().empty());
    // An override of the placement; the template stays as it was.
    auto saved = nlohmann::json::parse(std::ifstream(file_));
    EXPECT_EQ(saved["objects"][0]["children"][0]["components"]["Image"]["fields"]["color"],
              nlohmann::json::parse("[0, 255, 255, 255]"));
    EXPECT_EQ(saved["assets"]["panel"]["object"]["components"][0]["fields"]["color"],
              nlohmann::json::parse("[0, 0, 255, 255]"));
    EXPECT_EQ(scenefiles::check(engine, file_), std::vector<std::string>{});
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(file_.parent_path()))
        if (entry.path().filename().string().rfind("inspect.json.tmp", 0) == 0) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<std::string>{}) << "the file is written aside and renamed into place";

    // Loaded again, the scene has the tuned colour, on the screen too.
    ASSERT_TRUE(engine.scenes().loadNow(scene_));
    turn(2);
    GameObject& loaded = *engine.findByPath("Canvas/Panel");
    EXPECT_EQ(loaded.getComponent<Image>()->color, (Color{0, 255, 255, 255}));
    glm::ivec3 px = colourOnScreen(loaded);
    EXPECT_LE(px.r, 8);
    EXPECT_GE(px.g, 247);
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
