// A playtest that runs 10 minutes of game time in 1/60 s frames on a scene of 200
// objects. Target: under 1 s (over 600 times real time). And the game's own playtests,
// every script under assets/, with their game time over the wall time they take: on one
// core, and on a worker per core (target: 10,000 times real time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/samples/samples.h"
#include "platform/scene/scene_manager.h"
#include "truant/game.h"
#include "truant/playtest_runner.h"
#include "truant/playtest_suite.h"

namespace truant {

// Turns its object a little every frame, as props and pickups do.
class BenchSpinner : public Component {
public:
    float degreesPerSecond = 90.0f;
    void update() override { transform().rotate({0.0f, degreesPerSecond * engine().deltaTime(), 0.0f}); }
};

REGISTER_COMPONENT(BenchSpinner) { field("degreesPerSecond", &BenchSpinner::degreesPerSecond); }

namespace {

void buildBenchScene(SceneBuilder& b) {
    // 10 groups of 19 children each, plus the group roots: 200 objects.
    for (int g = 0; g < 10; ++g) {
        GameObject& group = b.root("Group" + std::to_string(g));
        group.addComponent<BenchSpinner>();
        for (int i = 0; i < 19; ++i) {
            GameObject& o = b.child(group, "Item" + std::to_string(i));
            o.transform().setLocalPosition({static_cast<float>(i), 0.0f, static_cast<float>(g)});
            o.addComponent<BenchSpinner>().degreesPerSecond = 10.0f * static_cast<float>(i);
            if (i == 0) {
                // One delayed reveal per group: routines waiting in game time.
                GameObject& hidden = b.child(group, "Hidden");
                hidden.setActive(false);
                auto& reveal = o.addComponent<ShowAfterDelay>();
                reveal.target = Ref<GameObject>(hidden);
                reveal.seconds = 30.0f + static_cast<float>(g);
            }
        }
    }
}

constexpr const char* kScript = R"(scene Bench
call Group0/Item0 ShowAfterDelay.Begin
run 600
expect shown Group0/Hidden
expect count "log shown Group0/Hidden" 1
)";

void BM_PlaytestTenMinutes(benchmark::State& state) {
    Log::setEchoToStderr(false);
    playtest::Script script = playtest::parse(kScript);
    for (auto _ : state) {
        Engine engine;
        engine.scenes().registerBuilder("Bench", buildBenchScene);
        playtest::Interpreter interpreter(engine);
        playtest::Outcome o = interpreter.run(script);
        if (!o.ok) state.SkipWithError(o.message.c_str());
        benchmark::DoNotOptimize(engine.frameCount());
    }
    state.counters["frames"] = 600 * 60;
}
BENCHMARK(BM_PlaytestTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every script under assets/, each in a fresh game with a fresh store, as `truant test
// --jobs N` runs them: game time over wall time.
void runGamePlaytests(benchmark::State& state, int jobs) {
    Log::setEchoToStderr(false);
    const std::filesystem::path assets = app::findAssetsDir(std::nullopt);
    std::vector<std::string> scripts;
    for (auto& entry : std::filesystem::recursive_directory_iterator(assets))
        if (entry.path().extension() == ".playtest") scripts.push_back(entry.path().string());
    std::sort(scripts.begin(), scripts.end());
    double gameSeconds = 0, wallSeconds = 0;
    int failed = 0;
    playtest::GameOptions options;
    options.assetsDir = assets;
    // Workers start from this process as it is: once it has run the scripts, they keep
    // what it built for their scenes, as the one-core figure's later repetitions do. So
    // that the suite's figure does not hang on which benchmarks ran before, it runs them
    // here first when nothing has.
    static bool warm = false;
    if (jobs > 1 && !warm) playtest::runScriptFiles(scripts, options, 1);
    warm = true;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (const playtest::Outcome& o : playtest::runScriptFiles(scripts, options, jobs)) {
            failed += !o.ok;
            gameSeconds += o.gameSeconds;
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    if (failed > 0) state.SkipWithError((std::to_string(failed) + " scripts failed").c_str());
    state.counters["scripts"] = static_cast<double>(scripts.size());
    state.counters["jobs"] = jobs;
    state.counters["game_over_wall"] = gameSeconds / wallSeconds;
}

// One after the other, on one core.
void BM_GamePlaytests(benchmark::State& state) { runGamePlaytests(state, 1); }
BENCHMARK(BM_GamePlaytests)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// On a worker per core: the suite as a level designer runs it.
void BM_GamePlaytestSuite(benchmark::State& state) { runGamePlaytests(state, playtest::usableCores()); }
BENCHMARK(BM_GamePlaytestSuite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
}  // namespace truant
