// Frames a second in the window: the level scene "1" with level 1 active, past its start
// button with the HUD up, drawn at 1280 x 720 without vsync (under Xvfb and Mesa's software
// renderer as in CI: run it with scripts/bench-window). Each iteration is one whole frame:
// the engine's frame, sound, the 3D view, the canvases and the swap. Reports frames a
// second and the frame time's median and 99th percentile. Target: 60 a second or more.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/widgets.h"
#include "truant/game.h"
#include "truant/window/game_window.h"

namespace truant {
namespace {

void BM_WindowLevelFrame(benchmark::State& state) {
    auto data = app::makeTemporaryFolder("truant-window-bench");
    {
        Engine engine;
        engine.settings().open(data);
        engine.settings().setInt("openlevel", 1);
        engine.settings().setInt("key", 1);
        std::filesystem::path assets = app::findAssetsDir(std::nullopt);
        if (!app::prepareGame(engine, assets).empty()) {
            state.SkipWithError("the game's assets could not be loaded");
            return;
        }
        window::WindowOptions options;
        options.size = {1280, 720};
        options.vsync = false;
        options.interactive = false;
        options.mute = true;
        options.assets = assets;
        std::unique_ptr<window::GameWindow> window;
        try {
            window = std::make_unique<window::GameWindow>(engine, options);
        } catch (const window::WindowUnavailable& e) {
            state.SkipWithError(e.what());
            return;
        }
        if (!engine.scenes().loadNow("1") || !engine.findByPath("Level 1")) {
            state.SkipWithError("scene 1 could not be loaded");
            return;
        }
        // Level 1 as it is played: past its description, the start button pressed, the HUD
        // with its minimap and joystick up, every texture and mesh made.
        GameObject* startOk = engine.findByPath("Level 1/UI/PopCanvas/StartOKButton");
        for (int i = 0; i < 600 && startOk && !startOk->activeInHierarchy(); ++i) {
            engine.frame(1.0 / 60.0);
            window->afterFrame(1.0 / 60.0);
            window->present();
        }
        Button* button = startOk ? startOk->getComponent<Button>().get() : nullptr;
        if (!button || !button->click()) {
            state.SkipWithError("the start button of level 1 never came up");
            return;
        }
        for (int i = 0; i < 30; ++i) {
            engine.frame(1.0 / 60.0);
            window->afterFrame(1.0 / 60.0);
            window->present();
        }
        std::vector<double> times;
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            auto start = Clock::now();
            window->pumpEvents();
            engine.frame(1.0 / 60.0);
            window->afterFrame(1.0 / 60.0);
            window->present();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        auto at = [&](double p) { return times[std::min(times.size() - 1, static_cast<size_t>(p * times.size()))]; };
        state.counters["fps"] = benchmark::Counter(static_cast<double>(times.size()), benchmark::Counter::kIsRate);
        state.counters["median_ms"] = at(0.5) * 1000.0;
        state.counters["p99_ms"] = at(0.99) * 1000.0;
        state.counters["median_fps"] = 1.0 / at(0.5);
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_WindowLevelFrame)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

// The loading screen while "1" loads a slice per frame, after a second on the menu: every
// frame from the loading screen's first until the level scene is shown. The window must never stand still for more
// than one frame; reports the frames it took and the longest one.
void BM_WindowLoadingFrames(benchmark::State& state) {
    auto data = app::makeTemporaryFolder("truant-window-bench");
    {
        Engine engine;
        engine.settings().open(data);
        std::filesystem::path assets = app::findAssetsDir(std::nullopt);
        if (!app::prepareGame(engine, assets).empty()) {
            state.SkipWithError("the game's assets could not be loaded");
            return;
        }
        window::WindowOptions options;
        options.vsync = false;
        options.interactive = false;
        options.mute = true;
        options.assets = assets;
        std::unique_ptr<window::GameWindow> window;
        try {
            window = std::make_unique<window::GameWindow>(engine, options);
        } catch (const window::WindowUnavailable& e) {
            state.SkipWithError(e.what());
            return;
        }
        // A second on the menu first, as a player spends at least.
        engine.scenes().loadNow("Menu");
        for (int i = 0; i < 60; ++i) {
            engine.frame(1.0 / 60.0);
            window->afterFrame(1.0 / 60.0);
            window->present();
        }
        using Clock = std::chrono::steady_clock;
        double longest = 0.0, frames = 0.0, loads = 0.0;
        for (auto _ : state) {
            engine.scenes().loadNow("Loading");
            window->present();
            while (engine.scenes().activeName() != "1") {
                auto start = Clock::now();
                engine.frame(1.0 / 60.0);
                window->afterFrame(1.0 / 60.0);
                window->present();
                longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
                frames += 1.0;
            }
            loads += 1.0;
        }
        state.counters["frames_per_load"] = frames / std::max(loads, 1.0);
        state.counters["longest_frame_ms"] = longest * 1000.0;
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_WindowLoadingFrames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace truant
