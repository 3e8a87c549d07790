#pragma once
// The headless test harness: a fresh engine with a settings store in a temporary
// folder, frames stepped with any duration, keys, and the log captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

namespace truant::testing {

class LogCapture {
public:
    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;  // any line containing it
    int count(std::string_view exactLine) const;     // lines equal to it
    int errors() const;
    std::string dump() const;
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    ScopedConnection connection_;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest();

    void step(double dt = 1.0 / 60.0);
    void steps(int n, double dt = 1.0 / 60.0);
    void runFor(double seconds, double dt = 1.0 / 60.0);  // frames until that much real time passed
    void press(Key k) { engine.input().pressKey(k); }
    void release(Key k) { engine.input().releaseKey(k); }

    // A root object of the live scene.
    GameObject& make(const std::string& name, GameObject* parent = nullptr);
    // Registers a scene built in code and loads it now.
    void loadScene(const std::string& name, std::function<void(SceneBuilder&)> build);

private:
    // Removes the folder when the test is over: declared first, so it goes after the
    // engine, whose last save writes into the folder.
    struct DataFolder {
        std::filesystem::path path;
        ~DataFolder();
    };
    DataFolder dataFolder_;

protected:
    std::filesystem::path dataDir;
    LogCapture log;
    Engine engine;
};

}  // namespace truant::testing
