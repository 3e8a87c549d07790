/*
 * Turns the arguments after the program's name into one of the commands run, test, check and
 * schema, and returns the exit status. runCommandLine picks the command, parseArguments splits the
 * rest into options and positionals, and the command's own function checks their values before it
 * builds on them. A wrong command line gives 2, a failure of the work itself gives 1. Results go
 * to `out`, complaints about the command line to `err`. The windowed play command is picked out in
 * main and is not handled here.
 */
#include "truant/cli.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/printable.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"
#include "truant/frame_times.h"
#include "truant/game.h"
#include "truant/playtest_runner.h"
#include "truant/playtest_suite.h"
#include "truant/trace.h"

namespace truant::app {

namespace fs = std::filesystem;

namespace {

// The limits and defaults in this text are typed by hand. Change them together with
// kLongestRunSeconds, kMostRunFrames and the fallbacks that runGame passes to seconds().
constexpr const char* kUsage = R"(truant: the game, in a window or headless, and its playtest runner

usage:
  truant play [--size WxH] [--fullscreen] [--mute] [--no-vsync] [--frame-times] [--scene NAME|FILE]
              [--seconds S] [--seed N] [--record FILE.playtest] [--data-dir DIR] [--assets DIR]
              [--trace FILE]
  truant play --script FILE.playtest [--screenshot-dir DIR] [--size WxH] [--mute] [--seed N]
              [--data-dir DIR] [--assets DIR] [--trace FILE]
      Opens the game in a window (1280x720 unless --size; F3 shows frame times, F1 the
      inspector) from the build's first scene, until it is closed (or for S seconds).
      --record writes what the player did as a playtest that "truant test" plays again.
      With --script the playtest drives the window and every "screenshot NAME" saves
      DIR/NAME.png. Without a display it says so and runs headless (as run, for 30
      seconds, or as test; a recording cannot be made).
  truant run [--scene NAME|FILE] [--seconds S] [--dt S] [--seed N] [--data-dir DIR] [--trace FILE]
             [--assets DIR] [--frame-times]
      Runs the game from the build's first scene (or the one given; a FILE ends in .json)
      for S seconds of frame time (default 10, at most 86400) in frames of S (default 1/60;
      at most 10000000 frames), or until the game quits. The trace goes to FILE, or to
      standard output when no FILE is given.
      With --frame-times the last line printed is the median and 99th percentile of the
      time each frame took to compute.
  truant test [--jobs N | -j N] [--seed N] [--data-dir DIR] [--assets DIR] SCRIPT...
      Runs playtest scripts, each in a fresh game with a fresh settings store (unless
      --data-dir is given). One line per script, in the order given, then "N passed,
      N failed". The scripts run on N worker processes at once (default: one per core;
      with --data-dir they share its store, so they run one after the other and --jobs
      must be 1).

--seed N starts the game's random numbers from N (a whole number), so a run replays;
without it every run starts from the same seed.
  truant check [--assets DIR] FILE...
      Validates scene files, build lists and the asset library; prints every error.
  truant schema
      Prints the JSON Schema of scene files.
  truant --help

The settings folder is --data-dir, else $TRUANT_DATA_DIR, else $XDG_DATA_HOME/truant,
else ~/.local/share/truant. The assets folder (library.json, build.json) is --assets,
else $TRUANT_ASSETS, else assets/ beside the program, else ../share/truant/assets
from the program's folder.
)";

// Options are keyed by name without the dashes, so one given twice keeps its last value. Flags are
// stored in the same map, where only their presence counts. Values stay text here; each command
// parses its own.
struct Arguments {
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
};

// Options are --name VALUE or --name=VALUE, and `flags` are --name alone.
bool parseArguments(const std::vector<std::string>& args, size_t from, const std::vector<std::string>& known,
                    const std::string& command, Arguments& out, std::ostream& err,
                    const std::vector<std::string>& flags = {}) {
    for (size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only a double dash marks an option. An argument such as "-x" is a positional, and so is
        // a bare "--", which does not end the options: those after it are still parsed.
        if (a.rfind("--", 0) != 0 || a == "--") {
            out.positional.push_back(a);
            continue;
        }
        std::string name = a.substr(2), value;
        bool hasValue = false;
        // Only the first equals sign splits, so a value may contain more of them:
        // "--trace=a=b.txt" gives the name "trace" and the value "a=b.txt".
        if (size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // Flags are looked up before the options that take values, so a flag never swallows the
        // argument after it: in "--frame-times --dt 0.1" the --dt is still read as an option.
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            if (hasValue) {
                err << "truant " << command << ": --" << name << " takes no value\n";
                return false;
            }
            out.options[name] = "";
            continue;
        }
        // Checked before a value is looked for, so a misspelt option at the end of the line is
        // reported as unknown and not as lacking a value.
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            err << "truant " << command << ": unknown option --" << name << " (see truant --help)\n";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                err << "truant " << command << ": --" << name << " needs a value\n";
                return false;
            }
            // The increment consumes the value, so the loop does not see it again as a positional.
            // Whatever comes next is taken, even when it starts with a dash.
            value = args[++i];
        }
        out.options[name] = value;
    }
    return true;
}

// An absent option gives nullopt, which callers tell apart from an option that is present,
// whatever its value. Flags are tested this way too.
std::optional<std::string> option(const Arguments& a, const std::string& name) {
    auto it = a.options.find(name);
    if (it == a.options.end()) return std::nullopt;
    return it->second;
}

// Reads a finite number of seconds into `out`, or `fallback` when the option is absent. On false
// the error is already printed and `out` may hold the refused number, so callers must stop there.
bool seconds(const Arguments& a, const std::string& name, double fallback, bool allowZero, double& out,
             std::ostream& err) {
    out = fallback;
    auto v = option(a, name);
    if (!v) return true;
    // std::stod throws when the text holds no number or one out of range; both cases fall through
    // to the message below.
    try {
        size_t used = 0;
        out = std::stod(*v, &used);
        // std::stod stops at the first character it cannot use. For "5s" it returns 5 with `used`
        // 1 against a length of 2, so the text is refused. It also reads "inf" and "nan", which
        // isfinite turns away.
        if (used == v->size() && std::isfinite(out) && (out > 0 || (allowZero && out == 0))) return true;
    } catch (...) {
    }
    err << "truant: --" << name << " must be a number of seconds" << (allowZero ? "" : " above 0") << ", not \"" << *v
        << "\"\n";
    return false;
}

// --seed, when given; false (with the error printed) when it is not a whole number.
bool seedOption(const Arguments& a, const std::string& command, std::optional<uint64_t>& out, std::ostream& err) {
    // Without the option `out` stays as the caller made it, so an empty seed remains distinct from
    // an explicit --seed 0.
    auto v = option(a, "seed");
    if (!v) return true;
    uint64_t seed = 0;
    if (!playtest::parseSeed(*v, seed)) {
        err << "truant " << command << ": --seed must be a whole number from 0 to 18446744073709551615, not \"" << *v
            << "\"\n";
        return false;
    }
    out = seed;
    return true;
}

// The length test comes first because size() - 5 would wrap around on a shorter string. The
// comparison is case-sensitive, so "A.JSON" counts as a scene name.
bool endsWithJson(const std::string& s) { return s.size() >= 5 && s.compare(s.size() - 5, 5, ".json") == 0; }

std::optional<fs::path> pathOption(const Arguments& a, const std::string& name) {
    auto v = option(a, name);
    if (!v) return std::nullopt;
    return fs::path(*v);
}

// The assets folder of a command; false (with the error printed) when --assets names no folder.
bool assetsFolder(const Arguments& a, const std::string& command, fs::path& out, std::ostream& err) {
    // An empty `out` is an error only when --assets was given. Otherwise it returns true and
    // leaves the caller to decide: run refuses unless it has a scene file, check goes on without
    // the library.
    auto given = pathOption(a, "assets");
    out = findAssetsDir(given);
    if (given && out.empty()) {
        err << "truant " << command << ": --assets " << given->string() << " is not a folder\n";
        return false;
    }
    return true;
}

// Only the variable's presence counts, so setting it to 0 also silences the output.
bool quiet() { return std::getenv("TRUANT_QUIET") != nullptr; }

// Every check that returns 2 comes before the trace file is opened, so a mistyped command line
// does not truncate an existing trace.
int runGame(const Arguments& a, std::ostream& out, std::ostream& err) {
    double duration = 0, dt = 0;
    if (!seconds(a, "seconds", 10.0, true, duration, err) || !seconds(a, "dt", 1.0 / 60.0, false, dt, err)) return 2;
    if (duration > kLongestRunSeconds) {
        err << "truant run: --seconds must be from 0 to " << formatNumber(kLongestRunSeconds) << " seconds, not \""
            << *option(a, "seconds") << "\"\n";
        return 2;
    }
    if (dt < kShortestFrameSeconds || dt > kLongestFrameSeconds) {
        err << "truant run: --dt must be from 0.000001 to 3600 seconds, not \"" << *option(a, "dt") << "\"\n";
        return 2;
    }
    // Each value can be in range and still ask for too many frames together. A full day at the
    // default 1/60 is 5184000 frames and passes; the same day at 0.001 is 86400000 and is refused.
    if (duration / dt > kMostRunFrames) {
        err << "truant run: " << formatNumber(duration) << " seconds in frames of " << formatNumber(dt)
            << " s are more than " << formatNumber(kMostRunFrames) << " frames\n";
        return 2;
    }
    if (!a.positional.empty()) {
        err << "truant run: unexpected \"" << a.positional[0] << "\" (see truant --help)\n";
        return 2;
    }
    std::optional<uint64_t> seed;
    if (!seedOption(a, "run", seed, err)) return 2;
    fs::path assets;
    if (!assetsFolder(a, "run", assets, err)) return 2;
    // Declared before the engine and the trace writer because locals are destroyed in reverse
    // order: the stream must outlive the writer that is given it.
    std::ofstream file;
    auto tracePath = pathOption(a, "trace");
    if (tracePath) {
        file.open(*tracePath, std::ios::binary | std::ios::trunc);
        if (!file) {
            err << "truant run: cannot write the trace to " << tracePath->string() << "\n";
            return 1;
        }
    }
    // With the trace on standard output the log lines are already in it.
    Log::setEchoToStderr(tracePath && !quiet());

    Engine engine;
    // Seeded before the assets and the scene load, so random numbers drawn during loading replay
    // as well.
    if (seed) engine.random().setSeed(*seed);
    if (std::string problem = engine.settings().open(pathOption(a, "data-dir").value_or(Settings::defaultFolder()));
        !problem.empty()) {
        err << "truant run: " << problem << "\n";
        return 1;
    }
    // Set up before prepareGame and loadNow, so the writer is already in place while the game
    // loads, not just once frames run.
    TraceWriter trace(engine, tracePath ? static_cast<std::ostream&>(file) : out);

    auto scene = option(a, "scene");
    // A scene file can be run without an assets folder, but a scene name or the default first
    // scene comes from the build list in that folder.
    if (assets.empty() && !(scene && endsWithJson(*scene))) {
        err << "truant run: no assets folder (give --assets DIR or set TRUANT_ASSETS)\n";
        return 1;
    }
    auto errors = prepareGame(engine, assets);
    if (!errors.empty()) {
        for (auto& e : errors) err << e << "\n";
        return 1;
    }
    std::string name;
    // registerSceneFile fills in `name`, so a scene file and a scene from the build list are both
    // loaded by name below.
    if (scene && endsWithJson(*scene)) {
        auto more = scenefiles::registerSceneFile(engine, *scene, &name);
        if (!more.empty()) {
            for (auto& e : more) err << e << "\n";
            return 1;
        }
    } else if (scene) {
        name = *scene;
    } else if (!engine.scenes().buildOrder().empty()) {
        name = engine.scenes().buildOrder().front();
    } else {
        err << "truant run: the build's scene list is empty (" << (assets / "build.json").string() << ")\n";
        return 1;
    }
    if (!engine.scenes().loadNow(name)) {
        err << "truant run: scene \"" << name << "\" could not be loaded\n";
        return 1;
    }
    // Absorbs rounding in the summed frame times. Ten additions of 0.1 give 0.9999999999999999,
    // which is below 1, so --seconds 1 --dt 0.1 would otherwise run an eleventh frame.
    constexpr double kEpsilon = 1e-9;
    const bool timed = option(a, "frame-times").has_value();
    std::vector<double> frameSeconds;
    // With --seconds 0 no frame runs, yet the scene has been loaded, so load errors still show. A
    // quit request is noticed between frames; the frame that made it is completed.
    while (engine.clock().unscaledTime + kEpsilon < duration && !engine.device().quitRequested()) {
        if (!timed) {
            engine.frame(dt);
            continue;
        }
        // The time is taken on the steady clock around frame() alone, so the growth of the vector
        // is not counted. Game time still advances by `dt`, however long the frame took.
        const auto begin = std::chrono::steady_clock::now();
        engine.frame(dt);
        frameSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    if (timed) out << frameTimesLine(frameSeconds) << "\n";
    return 0;
}

// Also keeps the parsed 64-bit count small enough for the cast to int in jobsOption.
constexpr int kMostJobs = 1024;

// --jobs: how many scripts run at once; false (with the error printed) when it is not a count.
bool jobsOption(const Arguments& a, size_t scripts, int& out, std::ostream& err) {
    const bool sharedStore = option(a, "data-dir").has_value();
    // By default there are no more workers than scripts: 3 scripts on 8 cores give 3. A shared
    // settings store forces 1, since scripts running at once would change it under each other.
    out = sharedStore ? 1 : static_cast<int>(std::min<size_t>(playtest::usableCores(), scripts));
    auto v = option(a, "jobs");
    if (!v) return true;
    uint64_t jobs = 0;
    // parseSeed serves here as a general whole-number parser; the range is checked separately, as
    // 0 is a valid seed but not a valid number of jobs.
    if (!playtest::parseSeed(*v, jobs) || jobs < 1 || jobs > kMostJobs) {
        err << "truant test: --jobs must be a whole number from 1 to " << kMostJobs << ", not \"" << *v << "\"\n";
        return false;
    }
    if (sharedStore && jobs > 1) {
        err << "truant test: --jobs must be 1 with --data-dir: the scripts share its settings store, so they run "
               "one after the other, in the order given\n";
        return false;
    }
    out = static_cast<int>(jobs);
    return true;
}

int runTests(const Arguments& a, std::ostream& out, std::ostream& err) {
    if (a.positional.empty()) {
        err << "truant test: give at least one script (see truant --help)\n";
        return 2;
    }
    Log::setEchoToStderr(false);
    playtest::GameOptions options;
    int jobs = 1;
    // The checks run left to right and stop at the first failure, so one error is printed. They
    // also fill in `options` and `jobs`, which the run below uses.
    if (!assetsFolder(a, "test", options.assetsDir, err) || !seedOption(a, "test", options.seed, err) ||
        !jobsOption(a, a.positional.size(), jobs, err))
        return 2;
    options.dataDir = pathOption(a, "data-dir");
    if (options.dataDir) {
        // Checked once up front, so an unusable folder gives one error and status 1 instead of a
        // failure for each script.
        if (std::string problem = Settings::checkFolder(*options.dataDir); !problem.empty()) {
            err << "truant test: " << problem << "\n";
            return 1;
        }
    }
    int passed = 0, failed = 0;
    // Each line as soon as its script and every one before it are done.
    auto report = [&](size_t index, const playtest::Outcome& o) {
        // Names from the script and its scenes are shown escaped.
        const std::string shown = printable(a.positional[index]);
        if (o.ok) {
            ++passed;
            out << "ok " << shown << "\n";
            return;
        }
        ++failed;
        out << "FAILED " << shown;
        // A line of 0 or less means the failure belongs to no script line, and the number is left
        // out.
        if (o.line > 0) out << ":" << o.line;
        out << ": " << printable(o.message) << "\n";
        // The events go to `err`, which keeps `out` to one line per script and the final count.
        // TRUANT_QUIET drops the events but not the FAILED line.
        if (!o.recentEvents.empty() && !quiet()) {
            err << shown << ": the last events before line " << o.line << ":\n";
            for (auto& e : o.recentEvents) err << "  " << printable(e) << "\n";
        }
    };
    // The workers start with what is printed so far written out: none of it is theirs to repeat.
    out.flush();
    err.flush();
    playtest::runScriptFiles(a.positional, options, jobs, report);
    out << passed << " passed, " << failed << " failed\n";
    out.flush();
    return failed > 0 ? 1 : 0;
}

int checkFiles(const Arguments& a, std::ostream& out, std::ostream& err) {
    if (a.positional.empty()) {
        err << "truant check: give at least one file (see truant --help)\n";
        return 2;
    }
    Log::setEchoToStderr(false);
    // One engine serves all the files, so the library is loaded once and is there for each of
    // them.
    Engine engine;
    std::vector<std::string> errors;
    // Keeps the first copy of each message in the order found, so an error reported for several
    // files prints once.
    auto add = [&](const std::vector<std::string>& more) {
        for (auto& e : more)
            if (std::find(errors.begin(), errors.end(), e) == errors.end()) errors.push_back(e);
    };
    // Scenes may use the shared assets: load the library first.
    fs::path assets;
    if (!assetsFolder(a, "check", assets, err)) return 2;
    engine.assets().setFolder(assets);
    std::error_code ec;
    // Errors in the library are added to the same list, so they fail the check even when
    // library.json was not named on the command line.
    if (!assets.empty() && fs::exists(assets / "library.json", ec))
        add(scenefiles::loadLibrary(engine, assets / "library.json"));
    std::vector<std::string> warnings;
    for (auto& file : a.positional) {
        std::vector<std::string> more;
        add(scenefiles::check(engine, file, &more));
        for (auto& w : more)
            if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(w);
    }
    // Warnings are settings that cannot work in play; they leave the exit status alone.
    for (auto& w : warnings) out << "warning: " << w << "\n";
    for (auto& e : errors) out << e << "\n";
    return errors.empty() ? 0 : 1;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return 0;
    }
    Arguments a;
    if (command == "run") {
        if (!parseArguments(args, 1, {"scene", "seconds", "dt", "seed", "data-dir", "trace", "assets"}, command, a, err,
                            {"frame-times"}))
            return 2;
        return runGame(a, out, err);
    }
    if (command == "test") {
        // -j N and -jN are --jobs N.
        std::vector<std::string> spelled(args);
        // Works on a copy because `args` is const. "-j4" becomes "--jobs=4", and "-j" becomes
        // "--jobs", which takes the next argument. "-jx" has no number, stays as it is and ends up
        // among the scripts.
        for (std::string& arg : spelled) {
            if (arg == "-j") arg = "--jobs";
            if (arg.size() > 2 && arg.rfind("-j", 0) == 0 &&
                arg.find_first_not_of("0123456789", 2) == std::string::npos)
                arg = "--jobs=" + arg.substr(2);
        }
        if (!parseArguments(spelled, 1, {"seed", "data-dir", "assets", "jobs"}, command, a, err)) return 2;
        return runTests(a, out, err);
    }
    if (command == "check") {
        if (!parseArguments(args, 1, {"assets"}, command, a, err)) return 2;
        return checkFiles(a, out, err);
    }
    if (command == "schema") {
        if (args.size() > 1) {
            err << "truant schema: takes no arguments\n";
            return 2;
        }
        out << scenefiles::schema().dump(2) << "\n";
        return 0;
    }
    err << "truant: unknown command \"" << command << "\" (see truant --help)\n";
    return 2;
}

}  // namespace truant::app
