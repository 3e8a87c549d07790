/*
 * Plays a parsed script against a game made for it: it creates an engine, opens a settings store,
 * prepares the assets and executes the commands in order until one fails. The interpreter gathers
 * trace events from its construction on; `check` shows them to the expectations, and a failure
 * quotes the latest ones. Look-ups fail by throwing Failure, which `run` turns into an Outcome
 * with the line and its origin. The first command that is not set-up opens the first scene of the
 * build order when no scene is open yet.
 */
#include "truant/playtest_runner.h"

#include "platform/core/text_file.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"
#include "platform/scene/scene_manager.h"
#include "truant/game.h"
#include "truant/playtest_lookups.h"

namespace truant::playtest {

namespace fs = std::filesystem;

namespace {

constexpr size_t kRecentEvents = 12;
// A fresh store's folder is this, then "-" and the id of the process that made it.
constexpr const char* kFreshStorePrefix = "truant-playtest";

// These commands do not make `run` open the first scene, so the settings, the seed and the
// registered files are in place before it loads. Scene is among them because it opens its own.
bool isSetUp(Op op) {
    return op == Op::Scene || op == Op::Register || op == Op::Dt || op == Op::Setting || op == Op::AdsReady ||
           op == Op::Seed || op == Op::Mark;
}

}  // namespace

Interpreter::Interpreter(Engine& engine, FrontEnd* frontEnd) : engine_(engine), frontEnd_(frontEnd) {
    // The callback holds `this`, so the interpreter must stay where it is while connected. The
    // connection is its last member and therefore ends before `window_` is destroyed.
    traceConnection_ = engine_.onTrace().connect([this](uint64_t frame, double, const std::string& event) {
        window_.push_back({frame, event});
    });
}

Outcome Interpreter::run(const Script& script) {
    Outcome outcome;
    // One error anywhere keeps the whole script from running, so a typo near the end does not
    // leave a game half played.
    if (!script.errors.empty()) {
        outcome.ok = false;
        outcome.line = script.errors[0].line;
        outcome.message = script.errors[0].message;
        return outcome;
    }
    for (const Command& c : script.commands) {
        try {
            // Inside the try, so that a first scene that cannot be loaded is reported at the line
            // that needed it.
            if (!isSetUp(c.op)) openFirstSceneIfNone();
            execute(c);
        } catch (const Failure& f) {
            outcome.ok = false;
            outcome.message = f.message;
        } catch (const std::exception& e) {
            outcome.ok = false;
            outcome.message = std::string("the game stopped with an error: ") + e.what();
        }
        if (!outcome.ok) {
            outcome.line = c.line;
            // `line` is a line of the top script; for a command from an included file, `origin`
            // adds the place in that file.
            if (!c.origin.empty()) outcome.message = "in " + c.origin + ": " + outcome.message;
            // With 30 events the list starts at 30 - 12 = 18. A shorter window is quoted whole,
            // and the comparison keeps the unsigned subtraction from wrapping.
            size_t from = window_.size() > kRecentEvents ? window_.size() - kRecentEvents : 0;
            for (size_t i = from; i < window_.size(); ++i)
                outcome.recentEvents.push_back("frame " + std::to_string(window_[i].frame) + ": " + window_[i].text);
            outcome.gameSeconds = gameSeconds_;
            return outcome;
        }
    }
    outcome.gameSeconds = gameSeconds_;
    return outcome;
}

void Interpreter::openFirstSceneIfNone() {
    if (sceneOpened_) return;
    sceneOpened_ = true;
    const auto& order = engine_.scenes().buildOrder();
    // A scene that is already active, for example one opened by `prepare`, is kept. With an empty
    // build order there is nothing to open, and the command runs without a scene.
    if (!engine_.scenes().activeName().empty() || order.empty()) return;
    SceneRef first;
    first.name = order.front();
    loadScene(first);
}

std::string Interpreter::registerFile(const SceneRef& scene) {
    std::string name;
    auto errors = scenefiles::registerSceneFile(engine_, scene.file, &name);
    if (!errors.empty()) {
        std::string all;
        for (auto& e : errors) all += (all.empty() ? "" : "; ") + e;
        fail("cannot use the scene file " + inQuotes(scene.name) + ": " + all);
    }
    return name;
}

void Interpreter::loadScene(const SceneRef& scene) {
    sceneOpened_ = true;
    // Scenes are loaded by name, so a file is registered first and the name it declares is used
    // from here on.
    std::string name = scene.isFile() ? registerFile(scene) : scene.name;
    // Remembers where the trace stood, so that older errors in the window are not blamed on this
    // load.
    size_t before = window_.size();
    if (engine_.scenes().loadNow(name)) return;
    // The scene manager's own line ("could not be loaded; staying on ...") says what this one says.
    const std::string own = "error scene " + inQuotes(name) + " could not be loaded";
    std::string errors;
    for (size_t i = before; i < window_.size(); ++i) {
        const std::string& event = window_[i].text;
        // rfind with position 0 tests for a prefix. substr(6) then cuts "error " off, so "error
        // bad field" is quoted as "bad field".
        if (event.rfind("error ", 0) == 0 && event.rfind(own, 0) != 0)
            errors += (errors.empty() ? "" : "; ") + event.substr(6);
    }
    fail("scene " + inQuotes(name) + " could not be loaded" + (errors.empty() ? "" : ": " + errors));
}

void Interpreter::frame() {
    engine_.frame(dt_);
    // Added after the engine's frame, so a frame that throws is not counted.
    gameSeconds_ += dt_;
    if (frontEnd_) frontEnd_->afterFrame(dt_);
    // A tapped key went down in the frame just run; it comes up in the next one.
    for (Key k : tapsToRelease_) engine_.input().releaseKey(k);
    tapsToRelease_.clear();
}

std::optional<std::string> Interpreter::check(const Expectation& e, bool explain) const {
    return evaluate(e, {engine_, window_, markLine_, explain});
}

// ---------------------------------------------------------------- a fresh game per script

Outcome runScript(std::string_view text, const fs::path& folder, const GameOptions& options) {
    return runScript(parse(text, folder), options);
}

Outcome runScript(const Script& script, const GameOptions& options) {
    // Tested before anything is made, so a script with errors costs neither an engine nor a
    // temporary folder.
    if (!script.errors.empty()) return Outcome{false, script.errors[0].line, script.errors[0].message, {}};

    fs::path dataDir = options.dataDir ? *options.dataDir : app::makeTemporaryFolder(kFreshStorePrefix);
    Outcome outcome;
    auto removeFreshStore = [&] {
        // A folder the caller gave is the caller's to keep; one made here is removed. The error
        // code keeps a failed removal from replacing the script's outcome.
        if (options.dataDir) return;
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    };
    try {
        // The engine lives inside this block so that it is destroyed, also when something throws,
        // before the folder of its store is removed.
        Engine engine;
        // Seeded before the assets and `prepare`, so that random numbers drawn during set-up
        // repeat as well.
        if (options.seed) engine.random().setSeed(*options.seed);
        // A fresh store goes when the script ends: its saves are written as ever, but need
        // not wait for the disk to hold them (a busy disk would stall every script).
        if (!options.dataDir) engine.settings().systemCalls().fsync = [](int) { return 0; };
        engine.settings().open(dataDir);
        auto errors = app::prepareGame(engine, options.assetsDir);
        if (!errors.empty()) {
            outcome = {false, 0, "the game's assets could not be loaded: " + errors[0], {}};
            if (errors.size() > 1) outcome.message += " (and " + std::to_string(errors.size() - 1) + " more)";
        } else {
            if (options.prepare) options.prepare(engine);
            // Declared before the interpreter, which keeps a plain pointer to it. Destruction runs
            // the other way: interpreter, front end, engine.
            std::unique_ptr<FrontEnd> frontEnd = options.frontEnd ? options.frontEnd(engine) : nullptr;
            Interpreter interpreter(engine, frontEnd.get());
            outcome = interpreter.run(script);
        }
    } catch (...) {
        // The store is removed on this way out too, and the exception then goes on to the caller.
        removeFreshStore();
        throw;
    }
    removeFreshStore();
    return outcome;
}

Outcome runScriptFile(const fs::path& file, const GameOptions& options) {
    return runScript(parseScriptFile(file), options);
}

Script parseScriptFile(const fs::path& file) {
    std::string text, reason;
    if (!readTextFile(file, kMaxScriptBytes, text, reason)) {
        Script unread;
        unread.errors.push_back({0, "cannot read the script: " + reason});
        return unread;
    }
    // Relative paths written in the script start from its own folder, not from the working
    // directory.
    return parse(text, file.parent_path());
}

void removeFreshStoresOf(int processId) {
    // The closing dash belongs to the prefix: without it, process 12 would also match the stores
    // of process 123.
    const std::string made = std::string(kFreshStorePrefix) + "-" + std::to_string(processId) + "-";
    std::error_code ec;
    fs::directory_iterator it(fs::temp_directory_path(ec), ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(made, 0) == 0) {
            // An error code of its own, so that a store that cannot be removed does not end the
            // loop over the others.
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
}

}  // namespace truant::playtest
