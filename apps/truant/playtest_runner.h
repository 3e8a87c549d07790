#pragma once
// Runs a parsed playtest script against a game (docs/playtest.md).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/handle.h"
#include "platform/core/signal.h"
#include "truant/playtest_expectations.h"
#include "truant/playtest_script.h"

namespace truant {
class Engine;
}

namespace truant::playtest {

struct Outcome {
    bool ok = true;
    int line = 0;         // the failing line; 0 when the script could not be read or parsed as a whole
    std::string message;  // what was expected, what was found
    std::vector<std::string> recentEvents;  // the last trace events before the failure
    double gameSeconds = 0;                 // the frame time of every frame it ran, unscaled
};

// Something that shows the game while a script runs it (the window): told after each
// frame, and asked for a picture at each `screenshot`. It is made after the game's assets
// are loaded and goes before the engine does.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual void afterFrame(double frameSeconds) {}
    // Empty when the picture was saved (or there is nowhere to save it); else the reason.
    virtual std::string screenshot(const std::string& name) { return ""; }
};

class Interpreter {
public:
    explicit Interpreter(Engine& engine, FrontEnd* frontEnd = nullptr);
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    Outcome run(const Script& script);

    // Trace events since the last `mark` (or the start).
    const std::vector<TraceEvent>& window() const { return window_; }
    double frameTime() const { return dt_; }

private:
    void execute(const Command& c);  // the actions: playtest_actions.cpp
    void openFirstSceneIfNone();
    void loadScene(const SceneRef& scene);
    std::string registerFile(const SceneRef& scene);  // the scene's declared name
    void frame();
    void runFor(double seconds);
    void waitUntil(const Expectation& condition, double limit);
    void setting(const Command& c);
    void key(const Command& c);
    void screenshot(const std::string& name);
    // Empty when the expectation holds; else what was expected and what was found (when
    // `explain`, as Observation has it).
    std::optional<std::string> check(const Expectation& e, bool explain = true) const;

    Engine& engine_;
    FrontEnd* frontEnd_ = nullptr;
    std::vector<TraceEvent> window_;
    int markLine_ = 0;
    double dt_ = 1.0 / 60.0;
    double gameSeconds_ = 0;
    bool sceneOpened_ = false;
    std::vector<Key> tapsToRelease_;
    ScopedConnection traceConnection_;  // fills window_
};

struct GameOptions {
    std::filesystem::path assetsDir;                             // library.json, build.json; empty: none
    std::optional<std::filesystem::path> dataDir;                // the settings folder; none: a fresh temporary one
    std::optional<uint64_t> seed;                                // the random numbers' seed; none: the engine's own
    std::function<void(Engine&)> prepare;                        // more set-up after the assets (tests)
    std::function<std::unique_ptr<FrontEnd>(Engine&)> frontEnd;  // none: headless
};

// A fresh game for each call: a new engine and, unless dataDir is given, a new settings store.
// A script with errors fails on the first, before any game is made.
Outcome runScript(const Script& script, const GameOptions& options);
Outcome runScript(std::string_view text, const std::filesystem::path& folder, const GameOptions& options);
// A script that is not a regular file of at most kMaxScriptBytes fails, saying why.
inline constexpr size_t kMaxScriptBytes = 16u << 20;
Outcome runScriptFile(const std::filesystem::path& file, const GameOptions& options);
// The script in `file`, parsed; one that cannot be read has that as its only error, on line 0.
Script parseScriptFile(const std::filesystem::path& file);

// Removes the fresh stores the process `processId` made and left behind (it died mid-script).
void removeFreshStoresOf(int processId);

}  // namespace truant::playtest
