// Navigation: one frame of 100 agents crossing a 200 x 200 m level with obstacles
// (target: under 0.5 ms), and building the navigation mesh of the level scene "1"
// (target: under 200 ms) and of the crossing level.
// Build in Release: cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_world.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"

namespace truant {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// A 200 x 200 m floor with 96 buildings, walls and crates on it, and agents walking from
// one side to the other and back, half of them each way.
struct Crossing {
    Engine engine;
    std::vector<NavMeshAgent*> agents;
    std::vector<glm::vec3> ends;  // each agent's far side
    NavigationWorld* world = nullptr;

    explicit Crossing(int count) {
        Log::setEchoToStderr(false);
        GameObject& ground = engine.createObject("Ground");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().size = {200, 1, 200};
        Random r(3);
        for (int i = 0; i < 96; ++i) {
            GameObject& o = engine.createObject("Obstacle");
            float x = -80.0f + 20.0f * static_cast<float>(i % 9) + r.range(-4.0f, 4.0f);
            float z = -88.0f + 16.0f * static_cast<float>(i / 9) + r.range(-3.0f, 3.0f);
            o.transform().setPosition({x, 1.5f, z});
            o.transform().setEulerAngles({0, r.range(0.0f, 90.0f), 0});
            o.addComponent<BoxCollider>().size = {r.range(2.0f, 10.0f), 3, r.range(1.0f, 8.0f)};
        }
        for (int i = 0; i < count; ++i) {
            GameObject& o = engine.createObject("Walker");
            float side = i % 2 ? 1.0f : -1.0f;
            float z = -95.0f + 190.0f * static_cast<float>(i / 2) / static_cast<float>(std::max(1, count / 2));
            o.transform().setPosition({95.0f * side, 0, z});
            agents.push_back(&o.addComponent<NavMeshAgent>());
            ends.push_back({-95.0f * side, 0, -z});
        }
        world = &NavigationWorld::current();
        world->frameStep(kFrame);  // builds the mesh and places the agents
        for (size_t i = 0; i < agents.size(); ++i) agents[i]->setDestination(ends[i]);
        // Under way: the first paths planned, the walkers spread out.
        for (int i = 0; i < 120; ++i) frame();
    }

    // What a frame of patrolling characters asks of navigation: read where each agent is
    // on its path, send the arrived ones back, step.
    void frame() {
        for (size_t i = 0; i < agents.size(); ++i) {
            NavMeshAgent& a = *agents[i];
            if (a.pathPending() || a.remainingDistance() >= 0.5f) continue;
            ends[i] = glm::vec3(-ends[i].x, 0, -ends[i].z);  // back to where it came from
            a.setDestination(ends[i]);
        }
        world->frameStep(kFrame);
    }
};

void BM_NavigationFrame(benchmark::State& state) {
    Crossing level(static_cast<int>(state.range(0)));
    for (auto _ : state) level.frame();
    int walking = 0;
    for (NavMeshAgent* a : level.agents) walking += glm::length(a->velocity) > 0.5f;
    state.counters["walking"] = walking;
    state.counters["polygons"] = level.world->lastBuild().polygons;
}
BENCHMARK(BM_NavigationFrame)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

// The level scene "1" as the game loads it (level 1 switched on), and its mesh built from
// the static geometry gathered there.
void BM_NavMeshBuildLevelScene(benchmark::State& state) {
    Log::setEchoToStderr(false);
    Engine engine;
    const std::filesystem::path assets = std::filesystem::path(TRUANT_SOURCE_DIR) / "assets";
    engine.assets().setFolder(assets);
    if (!scenefiles::loadLibrary(engine, assets / "library.json").empty() ||
        !scenefiles::loadBuildList(engine, assets / "build.json").empty()) {
        state.SkipWithError("the assets did not load");
        return;
    }
    engine.settings().setInt("openlevel", 1);
    engine.settings().setInt("key", 1);
    if (!engine.scenes().loadNow("1")) {
        state.SkipWithError("the level scene did not load");
        return;
    }
    NavBuildInput input = gatherNavInput(engine.roots(), false);
    BuiltNavMesh built;
    for (auto _ : state) {
        built = buildNavMesh(gatherNavInput(engine.roots(), false));
        benchmark::DoNotOptimize(built.mesh.get());
    }
    state.counters["triangles"] = static_cast<double>(input.geometry.triangleCount());
    state.counters["polygons"] = built.polygons;
}
BENCHMARK(BM_NavMeshBuildLevelScene)->Unit(benchmark::kMillisecond);

// The crossing level's mesh, on one thread and on the machine's.
void BM_NavMeshBuildCrossing(benchmark::State& state) {
    Crossing level(0);
    NavBuildInput input = gatherNavInput(level.engine.roots(), false);
    BuiltNavMesh built;
    for (auto _ : state) {
        built = buildNavMesh(input, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(built.mesh.get());
    }
    state.counters["tiles"] = built.tiles;
    state.counters["polygons"] = built.polygons;
}
BENCHMARK(BM_NavMeshBuildCrossing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace truant
