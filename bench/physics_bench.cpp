// One physics step of a busy level: 200 rigid bodies on the ground, 500 trigger volumes,
// and 50 colliders moved by code through them every step, each trigger telling a
// component of every enter, stay and exit.
// Build in Release: cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace truant {
namespace {

constexpr double kStep = 0.02;

struct Counter : Component {
    long long notes = 0;
    void onTriggerEnter(Collider&) override { ++notes; }
    void onTriggerStay(Collider&) override { ++notes; }
    void onTriggerExit(Collider&) override { ++notes; }
};

}  // namespace

REGISTER_COMPONENT(Counter) {}

namespace {

struct Level {
    Engine engine;
    std::vector<Transform*> movers;
    std::vector<Counter*> counters;
    PhysicsWorld* world = nullptr;
    long long step = 0;

    Level(int bodies, int triggers, int walkers) {
        Log::setEchoToStderr(false);
        GameObject& ground = engine.createObject("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().size = {400, 1, 400};
        // Bodies in a 20 x 10 grid, boxes and balls, dropped onto the ground.
        for (int i = 0; i < bodies; ++i) {
            GameObject& o = engine.createObject("Body");
            o.transform().setPosition({-60.0f + 6.0f * (i % 20), 0.5f + 0.2f * (i % 3), -30.0f + 6.0f * (i / 20)});
            if (i % 2)
                o.addComponent<SphereCollider>();
            else
                o.addComponent<BoxCollider>();
            o.addComponent<Rigidbody>().mass = 10.0f;
        }
        // Trigger volumes in a 25 x 20 grid over the field, a metre above the ground.
        for (int i = 0; i < triggers; ++i) {
            GameObject& o = engine.createObject("Checkpoint");
            o.transform().setPosition({-72.0f + 6.0f * (i % 25), 2.0f, -57.0f + 6.0f * (i / 25)});
            auto& box = o.addComponent<BoxCollider>();
            box.size = {3, 2, 3};
            box.isTrigger = true;
            counters.push_back(&o.addComponent<Counter>());
        }
        for (int i = 0; i < walkers; ++i) {
            GameObject& o = engine.createObject("Walker");
            o.addComponent<CapsuleCollider>().radius = 0.4f;
            movers.push_back(&o.transform());
        }
        world = &PhysicsWorld::current();
        move();
        for (int i = 0; i < 100; ++i) engine.frame(kStep);  // the bodies settle
    }
    ~Level() { Log::setEchoToStderr(true); }

    // Each walker goes round its own circle through the grid of triggers.
    void move() {
        ++step;
        for (size_t i = 0; i < movers.size(); ++i) {
            float a = 0.05f * static_cast<float>(step) + 0.7f * static_cast<float>(i);
            float r = 10.0f + 1.1f * static_cast<float>(i);
            movers[i]->setPosition({r * std::cos(a), 2.0f, r * std::sin(a)});
        }
    }
};

// Arguments: bodies, trigger volumes, colliders moved by code.
void BM_PhysicsStep(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    for (auto _ : state) {
        level.move();
        level.world->fixedStep(kStep);
    }
    long long notes = 0;
    for (Counter* c : level.counters) notes += c->notes;
    state.counters["notifications/step"] =
        benchmark::Counter(static_cast<double>(notes) / static_cast<double>(level.step), benchmark::Counter::kDefaults);
    state.counters["overlaps"] = static_cast<double>(level.world->overlapCount());
}
// The level of the target, and its parts alone.
BENCHMARK(BM_PhysicsStep)
    ->Args({200, 500, 50})
    ->Args({200, 0, 0})
    ->Args({0, 500, 50})
    ->Args({0, 500, 0})
    ->Unit(benchmark::kMicrosecond);

// A whole frame of the same level with one fixed step in it: what the rest of the frame
// adds to the physics step.
void BM_FrameWithOnePhysicsStep(benchmark::State& state) {
    Level level(200, 500, 50);
    for (auto _ : state) {
        level.move();
        level.engine.frame(kStep);
    }
}
BENCHMARK(BM_FrameWithOnePhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace truant
