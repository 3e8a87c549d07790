// A frame in which a setting changes against the same frame without a change, on the level
// scene "1" with level 1 switched on and the store in a folder on disk. Target: the frame
// with a change costs at most twice the frame without. It also shows the resident memory
// of the process with that level running.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"
#include "truant/game.h"

namespace truant {
namespace {

constexpr double kFrame = 1.0 / 60;
// Frames are timed in batches: a clock read costs about as much as a small frame.
constexpr int kBatch = 32;

// The process's resident memory now, in MiB, from /proc/self/status (0 where there is none).
double residentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // in kB
    return 0;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void BM_SettingChangeFrame(benchmark::State& state) {
    Log::setEchoToStderr(false);
    const std::filesystem::path folder = app::makeTemporaryFolder("truant-bench-settings");
    {
        Engine engine;
        engine.settings().open(folder);
        const std::filesystem::path assets = std::filesystem::path(TRUANT_SOURCE_DIR) / "assets";
        if (!app::prepareGame(engine, assets).empty()) {
            state.SkipWithError("the assets did not load");
            return;
        }
        engine.settings().setInt("openlevel", 1);
        engine.settings().setInt("key", 1);
        if (!engine.scenes().loadNow("1")) {
            state.SkipWithError("the level scene did not load");
            return;
        }
        for (int i = 0; i < 60; ++i) engine.frame(kFrame);
        state.counters["resident_MiB"] = residentMiB();

        using Clock = std::chrono::steady_clock;
        std::vector<double> changed, unchanged;
        int counter = 0;
        bool changeFirst = true;
        for (auto _ : state) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool change = changeFirst == (turn == 0);
                const auto begin = Clock::now();
                for (int i = 0; i < kBatch; ++i) {
                    if (change) engine.settings().setInt("bench", ++counter);
                    engine.frame(kFrame);
                }
                const double perFrame = std::chrono::duration<double>(Clock::now() - begin).count() / kBatch;
                (change ? changed : unchanged).push_back(perFrame);
            }
            changeFirst = !changeFirst;
        }
        const double with = median(changed), without = median(unchanged);
        state.counters["with_change_ns"] = with * 1e9;
        state.counters["without_ns"] = without * 1e9;
        state.counters["change_ratio"] = without > 0 ? with / without : 0;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_SettingChangeFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace truant
