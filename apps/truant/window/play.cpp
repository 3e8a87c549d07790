/*
 * Plays the game in a window, either freely or driven by a script, and falls back to a headless
 * run when no window can be had. The arguments are first read into one options record, which the
 * later steps take as already checked. A script goes through the playtest runner with a window as
 * its front end; otherwise an engine is set up here, a scene is loaded and a session is stepped
 * until it ends. Recording needs a real window, so the fallback is refused for it. Exit codes are
 * 2 for bad arguments, 1 for a play that could not start or a failed script and 0 for success,
 * while a headless run returns its own code.
 */
#include "truant/window/play.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"
#include "truant/cli.h"
#include "truant/game.h"
#include "truant/playtest_runner.h"
#include "truant/playtest_script.h"
#include "truant/recorder.h"
#include "truant/trace.h"
#include "truant/window/game_window.h"
#include "truant/window/play_session.h"
#include "truant/window/window_front_end.h"

namespace truant::window {

namespace fs = std::filesystem;

namespace {

// An empty optional means the option was not given, which differs from an empty value: `--scene=`
// sets an empty string. The window settings have no such state and keep the defaults of
// WindowOptions unless a flag or --size changes them.
struct PlayOptions {
    WindowOptions window;
    std::optional<std::string> scene, dataDir, assets, trace, script, screenshotDir, record, seed;
    std::optional<double> seconds;
    // The seed as a number, meaningful only when `seed` is set. The text is kept beside it because
    // the headless fallback passes it on as a command-line word.
    uint64_t seedValue = 0;
};

// Leaves `size` untouched unless the whole text is good.
bool parseSize(const std::string& text, glm::ivec2& size) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        size_t a = 0, b = 0;
        int w = std::stoi(text.substr(0, x), &a), h = std::stoi(text.substr(x + 1), &b);
        // stoi stops quietly at the first character it can't use, so the counts it read must cover
        // each side fully. In "1280x720" the x is at 4, so a must be 4 and b must be 8 - 4 - 1 =
        // 3; "1280x720p" has b = 3 where 4 is needed and is refused.
        if (a != x || b != text.size() - x - 1 || w < 64 || h < 64 || w > 16384 || h > 16384) return false;
        size = {w, h};
        return true;
    } catch (...) {
        return false;
    }
}

// Stops at the first bad argument, with one message on `err`; `o` may then be partly filled, so
// the caller must not use it. An option given twice keeps its last value.
bool parse(const std::vector<std::string>& args, PlayOptions& o, std::ostream& err) {
    const std::vector<std::string> flags = {"fullscreen", "mute", "no-vsync", "frame-times"};
    const std::vector<std::string> valued = {"size",   "scene",  "seconds",        "data-dir", "trace",
                                             "assets", "script", "screenshot-dir", "record",   "seed"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            err << "truant play: unexpected \"" << a << "\" (see truant --help)\n";
            return false;
        }
        std::string name = a.substr(2), value;
        bool hasValue = false;
        // Splits at the first '=', so a value may hold more of them: `--trace=a=b` gives the value
        // "a=b".
        if (size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        bool isFlag = std::find(flags.begin(), flags.end(), name) != flags.end();
        if (!isFlag && std::find(valued.begin(), valued.end(), name) == valued.end()) {
            err << "truant play: unknown option --" << name << " (see truant --help)\n";
            return false;
        }
        if (isFlag) {
            if (hasValue) {
                err << "truant play: --" << name << " takes no value\n";
                return false;
            }
            if (name == "fullscreen") o.window.fullscreen = true;
            if (name == "mute") o.window.mute = true;
            if (name == "no-vsync") o.window.vsync = false;
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                err << "truant play: --" << name << " needs a value\n";
                return false;
            }
            // The next argument is taken as the value whatever it looks like, even if it begins
            // with "--". Moving `i` on keeps the loop from reading it again as an option.
            value = args[++i];
        }
        if (name == "size") {
            if (!parseSize(value, o.window.size)) {
                err << "truant play: --size must be WIDTHxHEIGHT (64 to 16384 each), not \"" << value << "\"\n";
                return false;
            }
        } else if (name == "seconds") {
            char* end = nullptr;
            double s = std::strtod(value.c_str(), &end);
            // The end pointer catches trailing text such as "10s". The finite test is needed
            // besides the range, because NaN compares false with both bounds and would pass them.
            if (value.empty() || *end || !std::isfinite(s) || s < 0 || s > app::kLongestRunSeconds) {
                err << "truant play: --seconds must be a number of seconds from 0 to "
                    << formatNumber(app::kLongestRunSeconds) << ", not \"" << value << "\"\n";
                return false;
            }
            o.seconds = s;
        } else if (name == "scene") {
            o.scene = value;
        } else if (name == "data-dir") {
            o.dataDir = value;
        } else if (name == "assets") {
            o.assets = value;
        } else if (name == "trace") {
            o.trace = value;
        } else if (name == "script") {
            o.script = value;
        } else if (name == "screenshot-dir") {
            o.screenshotDir = value;
        } else if (name == "record") {
            o.record = value;
        } else if (name == "seed") {
            if (!playtest::parseSeed(value, o.seedValue)) {
                err << "truant play: --seed must be a whole number from 0 to 18446744073709551615, not \"" << value
                    << "\"\n";
                return false;
            }
            o.seed = value;
        }
    }
    // Checked after the loop so that the order in which the options were given does not matter.
    if (o.screenshotDir && !o.script) {
        err << "truant play: --screenshot-dir goes with --script\n";
        return false;
    }
    if (o.script && o.record) {
        err << "truant play: --record and --script do not go together (a script is already written)\n";
        return false;
    }
    if (o.script && o.scene) {
        err << "truant play: --scene and --script do not go together (the script names its scenes)\n";
        return false;
    }
    return true;
}

// Looks in the raw arguments because parse() accepts `frame-times` without storing it in the
// options.
bool hasFlag(const std::vector<std::string>& args, const char* flag) {
    return std::find(args.begin(), args.end(), std::string("--") + flag) != args.end();
}

// The same game headless: the script as `truant test` runs it, else `truant run`.
int runHeadless(const PlayOptions& o, std::ostream& out, std::ostream& err) {
    // Builds the words a user would type after `truant`, so the fallback goes through the same
    // command-line code as a direct headless run. For example, a play with only `--scene Cave`
    // becomes `run --seconds`, the default of 30, `--scene Cave`.
    std::vector<std::string> args;
    auto pass = [&](const char* name, const std::optional<std::string>& v) {
        if (v) args.insert(args.end(), {std::string("--") + name, *v});
    };
    if (o.script) {
        args.push_back("test");
        pass("seed", o.seed);
        pass("data-dir", o.dataDir);
        pass("assets", o.assets);
        args.push_back(*o.script);
    } else {
        args = {"run", "--seconds", formatNumber(o.seconds.value_or(30.0))};
        pass("seed", o.seed);
        pass("scene", o.scene);
        pass("data-dir", o.dataDir);
        pass("assets", o.assets);
        pass("trace", o.trace);
    }
    return app::runCommandLine(args, out, err);
}

// A variable that is set but empty counts as no display.
bool displayPresent() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

int playScript(const PlayOptions& o, std::ostream& out, std::ostream& err) {
    playtest::GameOptions options;
    // Only a folder the user named is refused when it can't be found; without --assets an empty
    // result is passed on to the runner's options.
    options.assetsDir = app::findAssetsDir(o.assets ? std::optional<fs::path>(*o.assets) : std::nullopt);
    if (o.assets && options.assetsDir.empty()) {
        err << "truant play: --assets " << *o.assets << " is not a folder\n";
        return 2;
    }
    if (o.dataDir) options.dataDir = fs::path(*o.dataDir);
    if (o.seed) options.seed = o.seedValue;
    WindowOptions windowOptions = o.window;
    windowOptions.assets = options.assetsDir;
    std::ofstream traceFile;
    if (o.trace) {
        traceFile.open(*o.trace, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            err << "truant play: cannot write the trace to " << *o.trace << "\n";
            return 1;
        }
    }
    std::optional<fs::path> folder;
    if (o.screenshotDir) folder = fs::path(*o.screenshotDir);
    // The lambda holds references to the locals above, so they must stay alive until runScriptFile
    // returns. A WindowUnavailable thrown out of the run is not handled here but in runPlay, which
    // then runs the script headless.
    options.frontEnd = [&](Engine& engine) -> std::unique_ptr<playtest::FrontEnd> {
        return std::make_unique<WindowFrontEnd>(engine, windowOptions, folder, o.trace ? &traceFile : nullptr);
    };
    // The log goes to standard error too, so a broken asset's line is seen (unless TRUANT_QUIET).
    Log::setEchoToStderr(std::getenv("TRUANT_QUIET") == nullptr);
    playtest::Outcome outcome = playtest::runScriptFile(*o.script, options);
    if (outcome.ok) {
        out << "ok " << *o.script << "\n";
        return 0;
    }
    out << "FAILED " << *o.script;
    // A line above 0 is added as in "FAILED jump.txt:12: message"; otherwise the message follows
    // the file name directly.
    if (outcome.line > 0) out << ":" << outcome.line;
    out << ": " << outcome.message << "\n";
    for (auto& e : outcome.recentEvents) err << "  " << e << "\n";
    return 1;
}

// The word a recording loads its scene by: the name, or the file relative to the recording.
std::string sceneWord(const PlayOptions& o, const std::string& name) {
    // Only called while recording, since it reads `o.record` below without a check.
    if (!o.scene || !o.scene->ends_with(".json")) return name;
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(*o.record), ec).parent_path();
    // With a recording at /tmp/rec/a.txt and a scene at /tmp/scenes/x.json this gives
    // "../scenes/x.json", so the two can be moved together. If no such path can be worked out, the
    // absolute one is used.
    fs::path file = fs::proximate(fs::absolute(*o.scene, ec), folder, ec);
    return ec ? fs::absolute(*o.scene).string() : file.generic_string();
}

int playInWindow(const PlayOptions& o, std::ostream& out, std::ostream& err, bool showFrameTimes) {
    fs::path assets = app::findAssetsDir(o.assets ? std::optional<fs::path>(*o.assets) : std::nullopt);
    if (o.assets && assets.empty()) {
        err << "truant play: --assets " << *o.assets << " is not a folder\n";
        return 2;
    }
    if (assets.empty()) {
        err << "truant play: no assets folder (give --assets DIR or set TRUANT_ASSETS)\n";
        return 1;
    }
    // Declared before the engine, the trace writer and the recorder, which are given these
    // streams: locals are destroyed in reverse order, so the streams outlive them.
    std::ofstream traceFile, recordFile;
    if (o.trace) {
        traceFile.open(*o.trace, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            err << "truant play: cannot write the trace to " << *o.trace << "\n";
            return 1;
        }
    }
    if (o.record) {
        recordFile.open(*o.record, std::ios::binary | std::ios::trunc);
        if (!recordFile) {
            err << "truant play: cannot write the recording to " << *o.record << "\n";
            return 1;
        }
    }
    Log::setEchoToStderr(true);
    Engine engine;
    // Set before the game is prepared and the scene loaded, so that random numbers drawn there
    // already come from the chosen seed.
    if (o.seed) engine.random().setSeed(o.seedValue);
    if (std::string problem = engine.settings().open(o.dataDir ? fs::path(*o.dataDir) : Settings::defaultFolder());
        !problem.empty()) {
        err << "truant play: " << problem << "\n";
        return 1;
    }
    std::unique_ptr<app::TraceWriter> trace;
    if (o.trace) trace = std::make_unique<app::TraceWriter>(engine, traceFile);
    auto errors = app::prepareGame(engine, assets);
    if (!errors.empty()) {
        for (auto& e : errors) err << e << "\n";
        return 1;
    }
    std::string name;
    // A .json scene is a file to register, which fills in `name`; any other word is taken as the
    // name of a scene. The size test leaves a bare ".json" as a name. With no --scene the first
    // entry of the build order is played.
    if (o.scene && o.scene->size() > 5 && o.scene->ends_with(".json")) {
        auto more = scenefiles::registerSceneFile(engine, *o.scene, &name);
        if (!more.empty()) {
            for (auto& e : more) err << e << "\n";
            return 1;
        }
    } else if (o.scene) {
        name = *o.scene;
    } else if (!engine.scenes().buildOrder().empty()) {
        name = engine.scenes().buildOrder().front();
    } else {
        err << "truant play: the build's scene list is empty (" << (assets / "build.json").string() << ")\n";
        return 1;
    }
    WindowOptions windowOptions = o.window;
    windowOptions.assets = assets;
    windowOptions.inspector = kInspectorBuilt;
    GameWindow window(engine, windowOptions);
    window.setFrameTimeShown(showFrameTimes);
    // A recording's frames are of one fixed time, so that its replay runs the same frames.
    SessionOptions session;
    session.seconds = o.seconds;
    std::unique_ptr<app::Recorder> recorder;
    if (o.record) {
        session.frameTime = 1.0 / 60.0;
        recorder = std::make_unique<app::Recorder>(engine, recordFile);
        // Started before the scene loads, with the seed the engine really has, so a recording made
        // without --seed still carries one.
        recorder->start(sceneWord(o, name), *session.frameTime, engine.random().seed());
    }
    // An unknown scene name given with --scene is not checked earlier; it ends here.
    if (!engine.scenes().loadNow(name)) {
        err << "truant play: scene \"" << name << "\" could not be loaded\n";
        return 1;
    }
    // Declared last and so destroyed first, while the engine, window and recorder it was given
    // still exist. The recorder pointer is null when nothing is recorded.
    PlaySession play(engine, window, recorder.get(), session);
    // The trace file follows the play as it goes, so that it can be watched.
    while (play.step())
        if (o.trace) traceFile.flush();
    if (recorder) {
        recorder->finish();
        out << "truant play: recorded " << recorder->frames() << " frames to " << *o.record << "\n";
    }
    return 0;
}

}  // namespace

int runPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PlayOptions o;
    if (!parse(args, o, err)) return 2;
    if (!displayPresent()) {
        if (o.record) {
            err << "truant play: no display (DISPLAY and WAYLAND_DISPLAY are not set), so there is no play to record\n";
            return 1;
        }
        err << "truant play: no display (DISPLAY and WAYLAND_DISPLAY are not set), so the game runs headless\n";
        return runHeadless(o, out, err);
    }
    // Both ways of playing may find that no window opens. By the time the handler runs, their
    // locals are destroyed, so the engine is gone and the trace file closed before the headless
    // run starts afresh, perhaps writing to the same trace path.
    try {
        if (o.script) return playScript(o, out, err);
        return playInWindow(o, out, err, hasFlag(args, "frame-times"));
    } catch (const WindowUnavailable& e) {
        if (o.record) {
            err << "truant play: no window: " << e.what() << ", so there is no play to record\n";
            return 1;
        }
        err << "truant play: no window: " << e.what() << ", so the game runs headless\n";
        return runHeadless(o, out, err);
    }
}

}  // namespace truant::window
