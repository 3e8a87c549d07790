/*
 * Turns JSON files into scenes the engine can load, and checks them without loading. Registering a
 * scene, singly or through a build list, stores only a callable with the file's path; each load
 * then makes a new SceneFileJob, whose FileBuilder does the work step by step. Checking runs the
 * same builder to its end at once, collects the messages and discards what was built. Template
 * instances are made here too, from the prototype object that an asset refers to by id.
 */
#include "platform/scene/scene_files.h"

#include <set>

#include "platform/core/printable.h"
#include "platform/engine/engine.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_file_builder.h"

namespace truant {

// The prototype is looked up by id on each call. If it is gone, throwMissing has to leave by an
// exception, since the next line dereferences the pointer.
GameObject& instantiateTemplate(const TemplateAsset& asset, Transform* parent) {
    Engine& engine = Engine::current();
    GameObject* prototype = engine.object(asset.prototype);
    if (!prototype) throwMissing("the object of template \"" + asset.name() + "\"");
    return engine.instantiate(*prototype, parent);
}

GameObject& instantiateTemplate(const TemplateAsset& asset, glm::vec3 position, glm::quat rotation) {
    Engine& engine = Engine::current();
    GameObject* prototype = engine.object(asset.prototype);
    if (!prototype) throwMissing("the object of template \"" + asset.name() + "\"");
    return engine.instantiate(*prototype, position, rotation);
}

namespace scenefiles {

namespace {

// Fits a FileBuilder to the interface the scene manager drives.
class SceneFileJob : public SceneBuildJob {
public:
    // One constructor serves both makeFileJob (a path) and makeTextJob (a name and the text): the
    // arguments go on to the builder as they are, with the mode added last.
    template <class... A>
    explicit SceneFileJob(A&&... args) : builder_(std::forward<A>(args)..., FileBuilder::Mode::Scene) {}
    bool step(Engine& engine) override {
        bool done = builder_.step(engine);
        // The base class hands out errors_, so the builder's list is copied there once the last
        // step is done; before that errors() is empty, while failed() asks the builder directly.
        if (done) errors_ = builder_.errors();
        return done;
    }
    float progress() const override { return builder_.progress(); }
    bool failed() const override { return builder_.failed(); }
    std::vector<ObjectId> takeRoots() override { return builder_.takeRoots(); }
    std::vector<AssetId> takeAssets() override { return builder_.takeAssets(); }
    // Replaces the base version, which would take the roots and the assets and remove just those.
    void discard(Engine& engine) override { builder_.discard(engine); }

private:
    FileBuilder builder_;
};

struct BuildEntry {
    std::string name;
    std::filesystem::path file;
    std::string path;  // JSON path of the entry, for errors
};

// Reads a build list; every problem is an error, and the entries come back only when there are none.
std::vector<BuildEntry> readBuildList(JsonValue doc, const std::filesystem::path& file,
                                      std::vector<std::string>& errors) {
    // A context of its own keeps this list's errors apart from those the caller may already hold
    // in `errors`; only the former decide at the end whether entries are returned.
    ReadContext ctx;
    ctx.file = file.string();
    std::vector<BuildEntry> entries;
    JsonValue scenes = doc.find("scenes");
    if (!scenes) {
        ctx.error("", "expected a build list {\"scenes\": [{\"name\", \"file\"}, ...]}, found " + doc.typeName());
    } else {
        for (JsonValue member : doc)
            if (member.key() != "scenes" && member.key() != "$schema")
                ctx.error(member, "unknown key \"" + std::string(member.key()) + "\" of a build list" +
                                      closestName(std::string(member.key()), {"scenes"}));
        if (!scenes.isArray()) {
            ctx.error(scenes, "expected an array of {\"name\", \"file\"}, found " + scenes.typeName());
        } else if (scenes.size() == 0) {
            ctx.error(scenes, "the build list names no scene; its first scene is the one the app opens with");
        }
        std::set<std::string> names;
        if (scenes.isArray()) {
            // A bad entry is reported and skipped, so one run shows the problems of all the others
            // too.
            for (JsonValue e : scenes) {
                if (!e.isObject()) {
                    ctx.error(e, "expected {\"name\", \"file\"}, found " + e.typeName());
                    continue;
                }
                for (JsonValue member : e)
                    if (member.key() != "name" && member.key() != "file")
                        ctx.error(member, "unknown key \"" + std::string(member.key()) + "\" of a build entry" +
                                              closestName(std::string(member.key()), {"name", "file"}));
                bool ok = true;
                for (const char* key : {"name", "file"})
                    if (JsonValue value = e.find(key); !value || !value.isString() || value.str().empty()) {
                        ctx.error(e, key, std::string("a build entry needs a \"") + key + "\" (a non-empty string)");
                        ok = false;
                    }
                if (!ok) continue;
                // The file is relative to the list's folder: "scenes/a.json" in
                // "assets/build.json" gives "assets/scenes/a.json". An absolute path replaces the
                // folder, as the path operator / does.
                BuildEntry entry{std::string(e.find("name").str()),
                                 file.parent_path() / std::string(e.find("file").str()), e.pointer()};
                // The name is noted before the file is looked for, so a second entry of the same
                // name is reported even if the first one's file is missing.
                if (!names.insert(entry.name).second) {
                    ctx.error(e.find("name"), "the scene \"" + entry.name + "\" is listed twice");
                    continue;
                }
                std::error_code ec;
                // The overload with an error code does not throw for file system errors: a path
                // that cannot be examined counts as no scene file.
                if (!std::filesystem::is_regular_file(entry.file, ec)) {
                    ctx.error(e.find("file"), "no scene file at " + entry.file.string());
                    continue;
                }
                entries.push_back(std::move(entry));
            }
        }
    }
    errors.insert(errors.end(), ctx.errors.begin(), ctx.errors.end());
    if (!ctx.errors.empty()) entries.clear();
    return entries;
}

// A function-local static exists from its first use, so checks can be added from the initialisers
// of globals in other source files, whatever order those run in.
std::vector<BuiltSceneCheck>& builtSceneChecks() {
    static std::vector<BuiltSceneCheck> checks;
    return checks;
}

// Builds the whole scene, detached, and removes it again. The name, errors and warnings are copied
// out first, and the added checks run before discard because they need the objects.
std::vector<std::string> checkScene(Engine& engine, const std::filesystem::path& file, std::unique_ptr<JsonDoc> doc,
                                    std::string* declaredName, std::vector<std::string>* warnings) {
    FileBuilder b(file.string(), std::move(doc), FileBuilder::Mode::Scene);
    b.requireFiles = true;
    b.collectWarnings = warnings != nullptr;
    b.buildAll(engine);
    if (declaredName) *declaredName = b.sceneName();
    std::vector<std::string> errors = b.errors();
    if (warnings) {
        warnings->insert(warnings->end(), b.warnings().begin(), b.warnings().end());
        // The added checks see only scenes built without errors; in a partly built one they could
        // warn about things that merely failed to load.
        if (errors.empty())
            for (auto& check : builtSceneChecks()) check(engine, file.string(), b.roots(), *warnings);
    }
    b.discard(engine);
    return errors;
}

std::vector<std::string> checkLibrary(Engine& engine, const std::filesystem::path& file, std::unique_ptr<JsonDoc> doc) {
    FileBuilder b(file.string(), std::move(doc), FileBuilder::Mode::Library);
    b.requireFiles = true;
    b.buildAll(engine);
    b.discard(engine);
    return b.errors();
}

}  // namespace

// Returns a value so that a global can be initialised with the call and the check added at
// start-up.
bool addBuiltSceneCheck(BuiltSceneCheck check) {
    builtSceneChecks().push_back(std::move(check));
    return true;
}

std::vector<std::string> loadLibrary(Engine& engine, const std::filesystem::path& file) {
    std::error_code ec;
    // The library is optional: a missing file gives no errors and adds nothing.
    if (!std::filesystem::exists(file, ec)) return {};
    FileBuilder b(file, FileBuilder::Mode::Library);
    b.buildAll(engine);
    // All or nothing: with any failure the finished assets are discarded too, and only a complete
    // library is made shared.
    if (b.failed()) {
        b.discard(engine);
        return b.errors();
    }
    for (AssetId id : b.takeAssets()) engine.assets().makeShared(id);
    return {};
}

std::vector<std::string> loadBuildList(Engine& engine, const std::filesystem::path& file) {
    std::vector<std::string> errors;
    auto doc = readDoc(file, errors);
    if (!doc) return errors;
    auto entries = readBuildList(doc->root(), file, errors);
    // Nothing is registered until the whole list has been read without errors, so a bad list
    // leaves the scene manager as it was.
    if (!errors.empty()) return errors;
    std::vector<std::string> order;
    for (auto& e : entries) {
        // The callable needs its own copy of the path, as `entries` is gone by the time the scene
        // is loaded. The scene is registered under the list's name; whether the file declares the
        // same one is compared only in check.
        std::filesystem::path scene = e.file;
        engine.scenes().registerScene(
            e.name, [scene] { return makeFileJob(scene); }, scene);
        order.push_back(e.name);
    }
    engine.scenes().setBuildOrder(std::move(order));
    return {};
}

// Parses the file just for its name; the document is then dropped and the job reads the file anew
// at each load. On an error `name` is left untouched.
std::vector<std::string> registerSceneFile(Engine& engine, const std::filesystem::path& file, std::string* name) {
    std::vector<std::string> errors;
    auto doc = readDoc(file, errors);
    if (!doc) return errors;
    JsonValue nameValue = doc->root().find("name");
    if (!nameValue || !nameValue.isString() || nameValue.str().empty()) {
        errors.push_back(printable(file.string() + ": /: a scene needs a \"name\" (a non-empty string)"));
        return errors;
    }
    std::string declared(nameValue.str());
    engine.scenes().registerScene(
        declared, [file] { return makeFileJob(file); }, file);
    if (name) *name = declared;
    return {};
}

std::unique_ptr<SceneBuildJob> makeFileJob(const std::filesystem::path& file) {
    return std::make_unique<SceneFileJob>(file);
}

std::unique_ptr<SceneBuildJob> makeTextJob(std::string file, std::string text) {
    return std::make_unique<SceneFileJob>(std::move(file), std::move(text));
}

std::vector<std::string> check(Engine& engine, const std::filesystem::path& file, std::vector<std::string>* warnings) {
    std::vector<std::string> errors;
    auto doc = readDoc(file, errors);
    if (!doc) return errors;
    JsonValue root = doc->root();
    // The root's keys decide the kind. "scenes" makes it a build list, whatever else is there;
    // "assets" makes it a library only without "name" and "objects", since a scene may hold assets
    // too. Anything else is checked as a scene.
    bool isBuildList = root.contains("scenes");
    bool isLibrary = root.contains("assets") && !root.contains("name") && !root.contains("objects");
    if (isBuildList) {
        // A list with errors yields no entries, so then its own errors are the whole result and no
        // scene is built.
        for (auto& entry : readBuildList(root, file, errors)) {
            std::vector<std::string> sceneErrors;
            auto scene = readDoc(entry.file, sceneErrors);
            std::string declared;
            if (scene) sceneErrors = checkScene(engine, entry.file, std::move(scene), &declared, warnings);
            // The name stays empty when the scene could not be read, and the comparison is
            // skipped: the reading error already tells what is wrong.
            if (!declared.empty() && declared != entry.name)
                errors.push_back(printable(file.string() + ": " + entry.path +
                                           "/name: the build list calls the scene \"" + entry.name + "\" but " +
                                           entry.file.string() + " names itself \"" + declared + "\""));
            errors.insert(errors.end(), sceneErrors.begin(), sceneErrors.end());
        }
        return errors;
    }
    if (isLibrary) return checkLibrary(engine, file, std::move(doc));
    return checkScene(engine, file, std::move(doc), nullptr, warnings);
}

}  // namespace scenefiles
}  // namespace truant
