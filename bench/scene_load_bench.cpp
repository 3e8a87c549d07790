// Loading a scene file of 5,000 objects with 10,000 components (target: under 50 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"

namespace truant {

// Two components of the size game components have: numbers, text, a vector, references.
class BenchWalker : public Component {
public:
    float speed = 1.0f;
    int laps = 0;
    std::string label;
    glm::vec3 offset{0.0f};
    Ref<GameObject> target;
};

class BenchTrigger : public Component {
public:
    bool once = false;
    float delay = 0.0f;
    // The scene files fill this with the id of the object that holds the walker, not with an id of
    // the component itself.
    Ref<BenchWalker> walker;
    std::vector<Ref<GameObject>> activate;
};

// The quoted names here and in the next registration are the keys that the JSON writers below put
// under "fields", and the type names are their "type" values. Rename one and the writers must
// follow.
REGISTER_COMPONENT(BenchWalker) {
    field("speed", &BenchWalker::speed);
    field("laps", &BenchWalker::laps);
    field("label", &BenchWalker::label);
    field("offset", &BenchWalker::offset);
    field("target", &BenchWalker::target);
}

REGISTER_COMPONENT(BenchTrigger) {
    field("once", &BenchTrigger::once);
    field("delay", &BenchTrigger::delay);
    field("walker", &BenchTrigger::walker);
    field("activate", &BenchTrigger::activate);
}

namespace {

// Both kinds of scene take their shape from these two numbers: roots and their children in the big
// scene, rows and the objects below each row's root in the other two. The "objects" counter is
// worked out from them too, not counted from what was loaded.
constexpr int kRoots = 100;
constexpr int kChildrenPerRoot = 49;  // 100 x (1 + 49) = 5,000 objects, two components each

// Writes the big scene to the temporary folder and returns its path. The process id in the name
// keeps two benchmark runs at the same time from writing over each other's file.
std::filesystem::path writeBigScene() {
    auto path = std::filesystem::temp_directory_path() / ("truant-bench-scene-" + std::to_string(::getpid()) + ".json");
    json objects = json::array();
    int n = 0;
    auto object = [&](const std::string& name) {
        std::string id = "o" + std::to_string(n);
        // The object made just before this one, so references also cross from one root to the
        // next: o50, the second root, points at o49, the last child of the first. The very first
        // object has none before it and points at itself.
        std::string previous = "o" + std::to_string(n > 0 ? n - 1 : 0);
        // Counted up before the JSON is built, so the values below run one ahead of the id: o0
        // gets laps 1, x 0.5 and a disabled trigger, o1 gets laps 2, x 1.0 and an enabled one.
        ++n;
        return json{
            {"name", name},
            {"id", id},
            {"position", {n * 0.5, 0.0, -n * 0.25}},
            {"rotation", {0.0, n % 360, 0.0}},
            {"components", json::array({{{"type", "BenchWalker"},
                                         {"fields",
                                          {{"speed", 2.5},
                                           {"laps", n},
                                           {"label", "walker " + name},
                                           {"offset", {1.0, 2.0, 3.0}},
                                           {"target", {{"ref", previous}}}}}},
                                        {{"type", "BenchTrigger"},
                                         {"enabled", n % 2 == 0},
                                         {"fields",
                                          {{"once", true},
                                           {"delay", 0.75},
                                           {"walker", {{"ref", id}}},
                                           {"activate", json::array({{{"ref", previous}}, {{"ref", id}}})}}}}})}};
    };
    // Each root is made before its children, so ids follow the order of the objects in the file:
    // o0 is Root0, o1 to o49 its children, o50 is Root1.
    for (int r = 0; r < kRoots; ++r) {
        json root = object("Root" + std::to_string(r));
        json children = json::array();
        for (int c = 0; c < kChildrenPerRoot; ++c) children.push_back(object("Child" + std::to_string(c)));
        root["children"] = std::move(children);
        objects.push_back(std::move(root));
    }
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before its path is handed out.
    std::ofstream(path) << json{{"name", "Big"}, {"objects", objects}}.dump(1);
    return path;
}

// Ties the file to the object's lifetime: written when it is constructed, removed when it is
// destroyed. Removal takes an error code so that a file already gone does not throw out of the
// destructor.
struct BigScene {
    std::filesystem::path path = writeBigScene();
    ~BigScene() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// Written on the first call and shared by the benchmarks that load it. The callers first ask for
// it before their timed loop, so writing the file is not measured.
const std::filesystem::path& bigScene() {
    static const BigScene scene;
    return scene.path;
}

// A load reads the file again once its time has changed: every load a benchmark times is a
// first load unless it says otherwise (the game keeps what it read of a file that stays as
// it was).
void touch(const std::filesystem::path& file) {
    // Counts on from the file's own time rather than the clock, so two calls in quick succession
    // still leave two different times.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
}

enum class Load { Afresh, Again };

// Times a load up to the built objects, without making them the active scene. Afresh touches the
// file before each iteration, with the timer paused; Again leaves it alone, so that what an
// earlier load kept can be used.
void buildFile(benchmark::State& state, const std::filesystem::path& file, Load load = Load::Afresh) {
    Log::setEchoToStderr(false);
    Engine engine;
    for (auto _ : state) {
        if (load == Load::Afresh) {
            state.PauseTiming();
            touch(file);
            state.ResumeTiming();
        }
        auto job = scenefiles::makeFileJob(file);
        // A job does its work in steps and returns true once it has finished; the empty loop
        // drives it to the end in one go.
        while (!job->step(engine)) {
        }
        if (job->failed()) state.SkipWithError(job->errors().front().c_str());
        state.PauseTiming();
        // The built objects never enter a scene, so they are thrown away here, off the clock,
        // before the next iteration builds its own.
        job->discard(engine);
        state.ResumeTiming();
    }
    state.counters["objects"] = kRoots * (1 + kChildrenPerRoot);
}

// Reading, parsing and building the detached objects.
void BM_SceneFileBuild(benchmark::State& state) { buildFile(state, bigScene()); }
BENCHMARK(BM_SceneFileBuild)->Unit(benchmark::kMillisecond);

// The whole load: the build, then the scene becomes active (every component wakes).
void BM_SceneFileLoadNow(benchmark::State& state) {
    Log::setEchoToStderr(false);
    Engine engine;
    std::string name;
    // The name to load the scene by comes back through the last argument.
    scenefiles::registerSceneFile(engine, bigScene(), &name);
    engine.scenes().registerBuilder("Empty", [](SceneBuilder&) {});
    for (auto _ : state) {
        state.PauseTiming();
        touch(bigScene());
        state.ResumeTiming();
        if (!engine.scenes().loadNow(name)) state.SkipWithError("the scene did not load");
        // Leaving the big scene is not part of loading it.
        state.PauseTiming();
        // Also puts the next iteration back at the same start: an empty scene, with none of the
        // big one's objects left to unload inside the timed load.
        engine.scenes().loadNow("Empty");
        state.ResumeTiming();
    }
    state.counters["objects"] = kRoots * (1 + kChildrenPerRoot);
}
BENCHMARK(BM_SceneFileLoadNow)->Unit(benchmark::kMillisecond);

// The same 5,000 objects as 100 placements of one 50-object template (each with its own
// name, position and a field override), beside the file that writes all of them out.
// Compare the two with --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true.
json rowObject(const std::string& name, const std::string& prefix, int laps, bool placed) {
    // Ids inside the template are plain, such as "c3", and all placements share them. Written out,
    // the rows stand in one file and need a prefix to stay apart: "r7/c3" for the same object in
    // row 7.
    auto walkerId = [&](int c) { return placed ? "c" + std::to_string(c) : prefix + "/c" + std::to_string(c); };
    auto object = [&](const std::string& objectName, int c) {
        std::string id = walkerId(c), previous = walkerId(c > 0 ? c - 1 : 0);
        // Only the row's root (c is 0) takes the laps passed in; the children use their own index,
        // so they are alike in every row and a placement has nothing to override in them.
        return json{
            {"name", objectName},
            {"id", id},
            {"position", {c * 0.5, 0.0, -c * 0.25}},
            {"components", json::array({{{"type", "BenchWalker"},
                                         {"fields",
                                          {{"speed", 2.5},
                                           {"laps", c == 0 ? laps : c},
                                           {"label", "walker " + objectName},
                                           {"offset", {1.0, 2.0, 3.0}},
                                           {"target", {{"ref", previous}}}}}},
                                        {{"type", "BenchTrigger"},
                                         {"enabled", c % 2 == 0},
                                         {"fields",
                                          {{"once", true},
                                           {"delay", 0.75},
                                           {"walker", {{"ref", id}}},
                                           {"activate", json::array({{{"ref", previous}}, {{"ref", id}}})}}}}})}};
    };
    json root = object(name, 0);
    json children = json::array();
    for (int c = 1; c <= kChildrenPerRoot; ++c) children.push_back(object("Child" + std::to_string(c), c));
    root["children"] = std::move(children);
    return root;
}

// Writes one of the two files to compare. Placed holds the row once, as a template, and 100 short
// placements; expanded holds all 100 rows in full. Name, position and laps must be set alike in
// both branches, or the two would no longer load matching scenes.
std::filesystem::path writeRows(bool placed) {
    auto path =
        std::filesystem::temp_directory_path() /
        ("truant-bench-rows-" + std::string(placed ? "placed-" : "expanded-") + std::to_string(::getpid()) + ".json");
    json objects = json::array();
    json scene = {{"name", placed ? "Placed" : "Expanded"}};
    if (placed) scene["assets"] = {{"row", {{"kind", "template"}, {"object", rowObject("Row", "", 0, true)}}}};
    for (int r = 0; r < kRoots; ++r) {
        std::string name = "Root" + std::to_string(r), id = "r" + std::to_string(r);
        if (!placed) {
            json row = rowObject(name, id, r, false);
            // Replaces the position rowObject gave the root with the one a placement gets: row 7
            // stands at x 14 in either file.
            row["position"] = {r * 2.0, 0.0, 0.0};
            objects.push_back(std::move(row));
            continue;
        }
        // Components are keyed by type here, not listed as in a full object, and name just the
        // field that differs: row 7 sets laps to 7 over the template's 0.
        objects.push_back({{"place", "row"},
                           {"id", id},
                           {"name", name},
                           {"position", {r * 2.0, 0.0, 0.0}},
                           {"components", {{"BenchWalker", {{"fields", {{"laps", r}}}}}}}});
    }
    scene["objects"] = std::move(objects);
    // The stream must be closed before the time is set below, since a later write would make the
    // file new again; as a temporary it closes at the end of this statement.
    std::ofstream(path) << scene.dump(1);
    // Old enough for a load to keep what it read, as with the game's own files.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    return path;
}

struct RowScenes {
    std::filesystem::path placed = writeRows(true), expanded = writeRows(false);
    ~RowScenes() {
        std::error_code ec;
        std::filesystem::remove(placed, ec);
        std::filesystem::remove(expanded, ec);
    }
};

// The first call writes both files, even when just one of the benchmarks below is run.
const RowScenes& rowScenes() {
    static const RowScenes scenes;
    return scenes;
}

void BM_SceneFileBuildPlaced(benchmark::State& state) { buildFile(state, rowScenes().placed); }
BENCHMARK(BM_SceneFileBuildPlaced)->Unit(benchmark::kMillisecond);

// The same file loaded again, unchanged: built from what the last load kept.
void BM_SceneFileBuildPlacedAgain(benchmark::State& state) { buildFile(state, rowScenes().placed, Load::Again); }
// Run alone through a filter, its very first load has no earlier one to draw on and reads the file
// like any first load.
BENCHMARK(BM_SceneFileBuildPlacedAgain)->Unit(benchmark::kMillisecond);

// The baseline for the placed file: touched before each load in the same way, so the two differ in
// how the rows are written and not in what was kept.
void BM_SceneFileBuildExpanded(benchmark::State& state) { buildFile(state, rowScenes().expanded); }
BENCHMARK(BM_SceneFileBuildExpanded)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace truant
