// A playtest that runs 10 minutes of game time in 1/60 s frames on a scene of 200
// objects. Target: under 1 s (over 600 times real time).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/samples/samples.h"
#include "platform/scene/scene_manager.h"
#include "truant/playtest_runner.h"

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

}  // namespace
}  // namespace truant
