#pragma once
// The window as a playtest's front end: it draws and shows every frame the script runs,
// plays its sound, and saves a PNG at each `screenshot NAME` (into the folder, if given).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "truant/playtest_runner.h"
#include "truant/window/game_window.h"

namespace truant::app {
class TraceWriter;
}

namespace truant::window {

// What the window showed: RGBA rows from the top.
struct Picture {
    glm::ivec2 size{0};
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * size.x + x) * 4; }
};

class WindowFrontEnd : public playtest::FrontEnd {
public:
    // `trace`, if given, receives the game's trace lines as `truant run --trace` writes them.
    WindowFrontEnd(Engine& engine, WindowOptions options, std::optional<std::filesystem::path> folder,
                   std::ostream* trace = nullptr);
    ~WindowFrontEnd() override;

    void afterFrame(double frameSeconds) override;
    std::string screenshot(const std::string& name) override;

    // Told at every screenshot, with the game as it is and what the window shows (tests).
    std::function<void(const std::string& name, Engine& engine, const Picture& picture)> onPicture;
    GameWindow& window() { return window_; }

private:
    Engine& engine_;
    GameWindow window_;
    std::optional<std::filesystem::path> folder_;
    std::unique_ptr<app::TraceWriter> trace_;
};

}  // namespace truant::window
