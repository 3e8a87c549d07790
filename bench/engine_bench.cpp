// The engine's hot paths: a frame of many per-frame calls against a plain loop of the
// same virtual calls, routine resumptions, and creating and removing many objects.
// Build in Release: cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
// Release builds start every function on a cache line and every loop on 32 bytes, so the
// frame's figure does not move with where an unrelated change puts its loop
// (scripts/bench-layouts measures it in other layouts); the ratio is taken with both loops
// taking turns in one run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <string>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

// Counts every allocation of the program, so a benchmark can show how many a call makes.
namespace {
std::atomic<long long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// GCC sees the replaced new and this free as a mismatch once both are inlined; they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace truant {
namespace {

constexpr int kComponents = 10000;

// The trivial per-frame work both loops do.
struct Spinner : Component {
    long long turns = 0;
    void update() override { ++turns; }
};

struct Resumer : Component {
    long long resumptions = 0;
    Routine loop() {
        for (;;) {
            ++resumptions;
            co_await waitNextFrame();
        }
    }
};

struct Listener : Component {
    long long heard = 0;
    void hear() { ++heard; }
};

struct Quiet {
    Quiet() { Log::setEchoToStderr(false); }
    ~Quiet() { Log::setEchoToStderr(true); }
};

}  // namespace

REGISTER_COMPONENT(Spinner) {}
REGISTER_COMPONENT(Resumer) {}
REGISTER_COMPONENT(Listener) {}

namespace {

void BM_EngineFrame(benchmark::State& state) {
    Quiet quiet;
    Engine engine;
    std::vector<Spinner*> spinners;
    for (int i = 0; i < kComponents; ++i) spinners.push_back(&engine.createObject("Spinner").addComponent<Spinner>());
    engine.frame(1.0 / 60);  // first runs, and the per-frame list is built
    for (auto _ : state) engine.frame(1.0 / 60);
    benchmark::DoNotOptimize(spinners.front()->turns);
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// The yardstick: the same components, called through a plain loop of virtual calls. The
// frame calls each type's own hook without the vtable, so it can come in under it.
[[gnu::noinline]] void plainLoop(const std::vector<Component*>& components) {
    for (Component* c : components) c->update();
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    Quiet quiet;
    Engine engine;
    std::vector<Component*> components;
    for (int i = 0; i < kComponents; ++i) components.push_back(&engine.createObject("Spinner").addComponent<Spinner>());
    for (auto _ : state) {
        plainLoop(components);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

// Both loops over the same components, taking turns within each iteration, so that a busy
// machine slows both alike: the ratio of their summed times.
void BM_FrameCostRatio(benchmark::State& state) {
    Quiet quiet;
    Engine engine;
    std::vector<Component*> components;
    for (int i = 0; i < kComponents; ++i) components.push_back(&engine.createObject("Spinner").addComponent<Spinner>());
    engine.frame(1.0 / 60);
    using Clock = std::chrono::steady_clock;
    Clock::duration inFrames{}, inPlainLoop{};
    bool frameFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            auto begin = Clock::now();
            if (frameFirst == (turn == 0)) {
                engine.frame(1.0 / 60);
                inFrames += Clock::now() - begin;
            } else {
                plainLoop(components);
                benchmark::ClobberMemory();
                inPlainLoop += Clock::now() - begin;
            }
        }
        frameFirst = !frameFirst;
    }
    state.counters["ratio"] = std::chrono::duration<double>(inFrames) / std::chrono::duration<double>(inPlainLoop);
    state.counters["frame_us"] =
        std::chrono::duration<double, std::micro>(inFrames).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameCostRatio)->Unit(benchmark::kMicrosecond);

void BM_RoutineResumptions(benchmark::State& state) {
    Quiet quiet;
    Engine engine;
    const int routines = static_cast<int>(state.range(0));
    Resumer& r = engine.createObject("R").addComponent<Resumer>();
    for (int i = 0; i < routines; ++i) r.startRoutine(r.loop());
    for (auto _ : state) engine.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * routines);
}
BENCHMARK(BM_RoutineResumptions)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CreateAndRemove10000Objects(benchmark::State& state) {
    Quiet quiet;
    Engine engine;
    engine.frame(1.0 / 60);
    std::vector<GameObject*> made;
    made.reserve(kComponents);
    for (auto _ : state) {
        made.clear();
        for (int i = 0; i < kComponents; ++i) {
            GameObject& o = engine.createObject("Crate");
            o.addComponent<Spinner>();
            made.push_back(&o);
        }
        for (GameObject* o : made) engine.destroy(*o);
        engine.frame(1.0 / 60);  // removals take effect at the end of the frame
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_CreateAndRemove10000Objects)->Unit(benchmark::kMillisecond);

// Raising a button's event with no listener, one listener that belongs to a component,
// and one with no owner; the lower bound is calling a std::function. Allocations per raise
// are counted too.
enum class Listening { None, Owned, Unowned, PlainFunction };

void BM_EventRaise(benchmark::State& state, Listening listening) {
    Quiet quiet;
    Engine engine;
    Listener& listener = engine.createObject("Listener").addComponent<Listener>();
    Event event;
    long long unowned = 0;
    std::function<void()> plain = [&unowned] { ++unowned; };
    if (listening == Listening::Owned) event.addListener(&listener, &Listener::hear);
    if (listening == Listening::Unowned) event.addListener([&unowned] { ++unowned; });
    long long before = g_allocations.load();
    for (auto _ : state) {
        if (listening == Listening::PlainFunction)
            plain();
        else
            event.invoke();
    }
    long long allocations = g_allocations.load() - before;
    benchmark::DoNotOptimize(listener.heard + unowned);
    state.counters["allocs/raise"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_EventRaise, no_listener, Listening::None);
BENCHMARK_CAPTURE(BM_EventRaise, one_owned_listener, Listening::Owned);
BENCHMARK_CAPTURE(BM_EventRaise, one_unowned_listener, Listening::Unowned);
BENCHMARK_CAPTURE(BM_EventRaise, plain_function_call, Listening::PlainFunction);

// Keeps each benchmark's time per iteration so the ratio can be printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // One figure per benchmark: the median when repeated, else the single run.
        for (const Run& r : runs) {
            bool pick = (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") ||
                        (r.run_type == Run::RT_Iteration && r.repetitions <= 1);
            if (!pick) continue;
            perIteration[r.run_name.function_name] = r.GetAdjustedRealTime();
            if (auto it = r.counters.find("ratio"); it != r.counters.end()) pairedRatio = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;  // in each run's time unit
    double pairedRatio = 0.0;
};

}  // namespace
}  // namespace truant

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    truant::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.perIteration;
    if (t.count("BM_EngineFrame") && t.count("BM_PlainVirtualLoop") && t["BM_PlainVirtualLoop"] > 0)
        std::printf("frame cost / plain virtual loop, 10000 components, separate runs: %.2f\n",
                    t["BM_EngineFrame"] / t["BM_PlainVirtualLoop"]);
    if (reporter.pairedRatio > 0)
        std::printf("frame cost / plain virtual loop, 10000 components, taking turns: %.2f (target: at most 1.1)\n",
                    reporter.pairedRatio);
    benchmark::Shutdown();
    return 0;
}
