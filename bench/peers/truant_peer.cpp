// The peer comparison's workload in Truant, the same as bench/peers/godot3 does in Godot 3:
// N objects, each with a component whose per-frame call counts, 10 frames to settle, then F
// whole frames timed, each given the real time since the one before as a front end's loop
// does. Prints the microseconds a frame took. Usage: truant_peer [N] [F] (10000 and 1000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace truant {

struct PeerCounter : Component {
    long long frames = 0;
    void update() override { ++frames; }
};

REGISTER_COMPONENT(PeerCounter) {}

}  // namespace truant

namespace {

constexpr int kSettleFrames = 10;

int countArgument(int argc, char** argv, int index, int fallback) {
    if (argc <= index) return fallback;
    char* end = nullptr;
    long value = std::strtol(argv[index], &end, 10);
    if (*end != '\0' || value < 1 || value > 100000000) {
        std::fprintf(stderr, "truant_peer: \"%s\" is not a count from 1 to 100000000\n", argv[index]);
        std::exit(2);
    }
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace truant;
    using Clock = std::chrono::steady_clock;
    const int objects = countArgument(argc, argv, 1, 10000);
    const int frames = countArgument(argc, argv, 2, 1000);
    Log::setEchoToStderr(false);
    Engine engine;
    std::vector<Ref<PeerCounter>> counters;
    counters.reserve(static_cast<size_t>(objects));
    for (int i = 0; i < objects; ++i) counters.emplace_back(engine.createObject("Node").addComponent<PeerCounter>());

    auto last = Clock::now();
    auto frame = [&] {
        const auto now = Clock::now();
        engine.frame(std::chrono::duration<double>(now - last).count());
        last = now;
    };
    for (int i = 0; i < kSettleFrames; ++i) frame();
    const auto started = Clock::now();
    for (int i = 0; i < frames; ++i) frame();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

    // Every component ran in every timed frame (its first run took the first frame).
    for (const Ref<PeerCounter>& c : counters) {
        if (c->frames < frames) {
            std::fprintf(stderr, "truant_peer: a component's per-frame calls did not run: %lld of %d\n", c->frames,
                         frames);
            return 1;
        }
    }
    std::printf("truant: %d objects, %d frames, %.1f us a frame\n", objects, frames, elapsed * 1e6 / frames);
    return 0;
}
