// The level scene "1" with each of its twelve levels active, headless: the whole frame
// once the level has started (target: under 0.5 ms for the heaviest level) and loading
// the scene (target: under 100 ms). The levels are measured in turn, round after round on
// one game, so that a noisy moment of the machine touches them all alike; each figure is
// the median of its rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "truant/game.h"
#include "truant/playtest_runner.h"

namespace truant {
namespace {

constexpr int kLevels = 12;
constexpr int kRounds = 7;
constexpr int kMeasuredFrames = 120;
constexpr double kFrame = 1.0 / 60.0;

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Runs a few lines of playtest on the game; empty when they went through.
std::string play(Engine& engine, const std::string& text) {
    playtest::Script script = playtest::parse(text);
    if (!script.errors.empty()) return script.errors[0].message;
    playtest::Interpreter interpreter(engine);
    playtest::Outcome o = interpreter.run(script);
    return o.ok ? "" : "line " + std::to_string(o.line) + ": " + o.message;
}

void BM_LevelSceneFramesAndLoad(benchmark::State& state) {
    Log::setEchoToStderr(false);
    const std::filesystem::path data = app::makeTemporaryFolder("truant-bench-levels");
    std::vector<std::vector<double>> frameSeconds(kLevels), loadSeconds(kLevels);
    {
        Engine engine;
        engine.settings().open(data);
        auto errors = app::prepareGame(engine, app::findAssetsDir(std::nullopt));
        if (!errors.empty()) {
            state.SkipWithError(errors.front().c_str());
            for (auto _ : state) {
            }
            return;
        }
        for (auto _ : state) {
            for (int round = 0; round < kRounds; ++round)
                for (int level = 1; level <= kLevels; ++level) {
                    std::string n = std::to_string(level);
                    std::string failed = play(engine, "setting openlevel 12\nsetting key " + n + "\n");
                    auto begin = Clock::now();
                    if (!engine.scenes().loadNow("1")) failed = "scene 1 could not be loaded";
                    loadSeconds[level - 1].push_back(secondsSince(begin));
                    // Past the start: the description, the start-OK button, a second of play.
                    std::string button = "\"Level " + n + "/UI/PopCanvas/StartOKButton\"";
                    if (failed.empty())
                        failed = play(engine, "until shown " + button + " max 30\nclick " + button + "\nrun 1\n");
                    if (!failed.empty()) {
                        state.SkipWithError(("level " + n + ": " + failed).c_str());
                        break;
                    }
                    begin = Clock::now();
                    for (int f = 0; f < kMeasuredFrames; ++f) engine.frame(kFrame);
                    frameSeconds[level - 1].push_back(secondsSince(begin) / kMeasuredFrames);
                }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    int heaviest = 0;
    double slowestLoad = 0.0;
    for (int i = 0; i < kLevels; ++i) {
        double frame = median(frameSeconds[i]);
        state.counters["frame_ms_level" + std::to_string(i + 1)] = frame * 1e3;
        if (frame > median(frameSeconds[heaviest])) heaviest = i;
        slowestLoad = std::max(slowestLoad, median(loadSeconds[i]));
    }
    state.counters["heaviest_level"] = heaviest + 1;
    state.counters["heaviest_frame_ms"] = median(frameSeconds[heaviest]) * 1e3;
    state.counters["slowest_load_ms"] = slowestLoad * 1e3;
}
BENCHMARK(BM_LevelSceneFramesAndLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace truant
