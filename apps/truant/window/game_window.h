#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, the 3D scene, the canvases
// (through Dear ImGui), sound, and a player's mouse, touch and keyboard fed to the engine
// between frames exactly as a playtest's commands are. It is also the game's device
// (orientation, pointer lock, opening an address).
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/input.h"
#include "platform/services/app_services.h"
#include "truant/recorder.h"
#include "truant/window/asset_files.h"
#include "truant/window/ui_layer.h"

struct SDL_Window;
union SDL_Event;

namespace truant {
class Engine;
}

namespace truant::window {

class Audio;
class GpuAssets;
class Inspector;
class SceneRenderer;

struct WindowOptions {
    glm::ivec2 size{1280, 720};
    bool fullscreen = false;
    bool vsync = true;
    bool mute = false;
    bool interactive = true;  // false: a script drives the game; the player's input is ignored
    bool inspector = false;   // F1 opens the inspector (truant play, in a build that has it)
    std::filesystem::path assets;
};

// Thrown when no window can be opened (no display, no OpenGL 3.3): the reason, in words.
struct WindowUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class GameWindow : public AppServices {
public:
    GameWindow(Engine& engine, const WindowOptions& options);
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Reads the window's events; the player's input goes to the engine. False once the
    // window is closed.
    bool pumpEvents();
    // After each engine frame: sound, and the frame's time for the F3 display.
    void afterFrame(double frameSeconds);
    // Draws the game as it is now and shows it.
    void present();
    // Draws the game as it is now and saves it as a PNG.
    bool screenshot(const std::filesystem::path& file, std::string& error);
    // The picture as it is now, RGBA rows from the top.
    std::vector<unsigned char> capture(glm::ivec2& size);
    glm::ivec2 size() const;
    bool soundOpen() const;
    const Audio& audio() const { return *audio_; }
    void setFrameTimeShown(bool shown) { overlay_ = shown; }
    // What the player does from now on is written to `recorder` (null: not recorded).
    void setRecorder(app::Recorder* recorder) {
        recorder_ = recorder;
        finger_.setRecorder(recorder);
    }
    // The inspector, when the window has one (WindowOptions::inspector).
    Inspector* inspector() { return inspector_.get(); }
    bool inspectorOpen() const { return inspectorOpen_; }

    // The device, as the game asks for it.
    void setOrientation(ScreenOrientation o) override;
    void setCursorVisible(bool visible) override;
    void setCursorLock(CursorLockMode mode) override;
    void openUrl(const std::string& address) override;

private:
    void render();
    void drawFrameTimes();
    void handle(const SDL_Event& event);
    void handleKey(const SDL_Event& event);
    void pointerDown(glm::vec2 p);
    void pointerUp(glm::vec2 p);
    void pointerMoved(glm::vec2 p);
    void trackImGuiMouse(const SDL_Event& event);
    void feedImGuiMouse();

    Engine& engine_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool imgui_ = false;
    AssetFiles files_;
    std::unique_ptr<GpuAssets> gpu_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiLayer> ui_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Inspector> inspector_;
    bool inspectorOpen_ = false;
    app::Recorder* recorder_ = nullptr;
    app::PlayerFinger finger_;
    PointerState pointer_;
    bool pressOnInspector_ = false;  // the button went down on the inspector, not the game
    std::vector<Key> keysDown_;      // keys the game was told are down
    // The mouse as Dear ImGui sees it, from the window's events: a press and a release
    // between two frames still count as a click.
    glm::vec2 imguiMouse_{-1e9f};
    bool imguiButtons_[3] = {false, false, false};
    bool imguiPressed_[3] = {false, false, false};
    bool overlay_ = false;
    bool prefetching_ = true;
    std::deque<double> frameTimes_;
};

}  // namespace truant::window
