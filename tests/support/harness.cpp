/*
 * Gives each test its own engine, with settings kept in an empty temporary folder, and records the
 * log. Constructing the fixture creates the folder, then opens the settings in it. Tests advance
 * the engine by running frames, and a connected handler collects the logged lines that the query
 * methods search.
 */
#include "support/harness.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>

namespace truant::testing {

LogCapture::LogCapture() {
    Log::setEchoToStderr(std::getenv("TRUANT_TEST_LOG") != nullptr);
    connection_ = Log::lines().connect([this](LogLevel level, const std::string& text) {
        lines_.push_back({level, text});
    });
}

bool LogCapture::contains(std::string_view fragment) const {
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

int LogCapture::count(std::string_view exactLine) const {
    int n = 0;
    for (auto& l : lines_) n += l.text == exactLine;
    return n;
}

int LogCapture::errors() const {
    int n = 0;
    for (auto& l : lines_) n += l.level == LogLevel::Error;
    return n;
}

std::string LogCapture::dump() const {
    std::string s;
    for (auto& l : lines_) s += std::string(logLevelName(l.level)) + " " + l.text + "\n";
    return s;
}

namespace {
std::filesystem::path freshDataDir() {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("truant-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids get reused, so a folder of the same name may remain from an earlier run.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
}  // namespace

EngineTest::EngineTest() : dataFolder_{freshDataDir()}, dataDir(dataFolder_.path) { engine.settings().open(dataDir); }

EngineTest::DataFolder::~DataFolder() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void EngineTest::step(double dt) { engine.frame(dt); }

void EngineTest::steps(int n, double dt) {
    for (int i = 0; i < n; ++i) engine.frame(dt);
}

void EngineTest::runFor(double seconds, double dt) {
    // The 1e-9 below absorbs rounding: sixty frames of 1/60 may sum to just under 1.0, which would
    // otherwise cost an extra frame.
    double start = engine.clock().unscaledTime;
    while (engine.clock().unscaledTime - start + 1e-9 < seconds) engine.frame(dt);
}

GameObject& EngineTest::make(const std::string& name, GameObject* parent) {
    return engine.createObject(name, parent ? &parent->transform() : nullptr);
}

void EngineTest::loadScene(const std::string& name, std::function<void(SceneBuilder&)> build) {
    engine.scenes().registerBuilder(name, std::move(build));
    ASSERT_TRUE(engine.scenes().loadNow(name)) << log.dump();
}

}  // namespace truant::testing
