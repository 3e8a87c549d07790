/*
 * Runs the staged build of one scene or library file: a call of step() does the work of the
 * current stage_, and the stages run from parsing through assets and objects to field values.
 * parse() gets doc_ from memory, disk or an earlier load, expands its placements, and hands over
 * to readTop(), which checks the top level and queues the root objects. Later stages work through
 * these queues and look up ids and asset names through callbacks that step() puts in ctx_.
 * Problems collect in ctx_.errors rather than being thrown, and Done is the end of both a finished
 * build and a stopped one. discard() takes down whatever was built.
 */
#include "platform/scene/scene_file_builder.h"

#include <algorithm>

#include "platform/core/printable.h"
#include "platform/core/text_file.h"
#include "platform/engine/engine.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_doc_writer.h"
#include "platform/scene/kept_docs.h"
#include "platform/scene/key_table.h"
#include "platform/scene/placement.h"

namespace truant::scenefiles {

namespace {

// "$schema" is accepted but never read here; leaving it out would make it an unknown key.
const std::vector<std::string> kSceneKeys = {"$schema", "name", "assets", "objects"};
const std::vector<std::string> kLibraryKeys = {"$schema", "assets"};

}  // namespace

std::unique_ptr<JsonDoc> parseDoc(std::string text, const std::string& file, std::vector<std::string>& errors) {
    std::string error;
    auto doc = JsonDoc::parse(std::move(text), kMaxNesting, error);
    if (!doc) {
        // "line L, column C: reason" -> "file: line L, column C: malformed JSON: reason"
        size_t split = error.find(": ");
        if (split == std::string::npos) split = 0;
        errors.push_back(printable(file + ": " + error.substr(0, split) + (split ? ": " : "") +
                                   "malformed JSON: " + error.substr(split ? split + 2 : 0)));
    }
    return doc;
}

std::unique_ptr<JsonDoc> readDoc(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string text, reason;
    if (!readTextFile(file, kMaxSceneFileBytes, text, reason)) {
        errors.push_back(printable(file.string() + ": cannot read the file: " + reason));
        return nullptr;
    }
    return parseDoc(std::move(text), file.string(), errors);
}

// Cheap to call again: once the connection exists it returns at once, so createAsset() can call it
// before each asset it adds.
void ensureTemplateCleanup(Engine& engine) {
    AssetLibrary& assets = engine.assets();
    if (assets.prototypeCleanup.connected()) return;
    assets.prototypeCleanup = assets.onRemove.connect([&engine](AssetBase& asset) {
        if (auto* t = dynamic_cast<TemplateAsset*>(&asset)) {
            // The prototype is looked up by handle, so one that was already destroyed is simply
            // skipped.
            if (GameObject* prototype = engine.object(t->prototype)) engine.destroyDetached(*prototype);
            t->prototype = {};
        }
    });
}

// ---------------------------------------------------------------- the builder

FileBuilder::FileBuilder(std::filesystem::path file, Mode mode) : filePath_(std::move(file)), mode_(mode) {
    ctx_.file = filePath_.string();
}

// filePath_ stays empty here; parse() then uses the given name as the path when it expands
// placements.
FileBuilder::FileBuilder(std::string file, std::string text, Mode mode) : text_(std::move(text)), mode_(mode) {
    ctx_.file = std::move(file);
}

FileBuilder::FileBuilder(std::string file, std::unique_ptr<JsonDoc> document, Mode mode)
    : givenDoc_(std::move(document)), mode_(mode) {
    ctx_.file = std::move(file);
}

// Callers must return at once on true: the stage is already Done, and going on could set it back
// to a working stage. The notice comes on top of the 100 errors, as the 101st entry, and the stage
// test keeps it from being added twice.
bool FileBuilder::tooManyErrors() {
    if (ctx_.errors.size() < kMaxErrors) return false;
    if (stage_ != Stage::Done) {
        ctx_.errors.push_back(ctx_.file + ": too many errors; stopped looking after " + std::to_string(kMaxErrors));
        stage_ = Stage::Done;
    }
    return true;
}

bool FileBuilder::checkKeys(JsonValue j, const std::vector<std::string>& allowed, const char* what) {
    // Goes on after a bad key, so one pass reports every unknown key.
    bool ok = true;
    for (JsonValue member : j) {
        if (std::any_of(allowed.begin(), allowed.end(), [&](const std::string& k) { return sameKey(k, member.key()); }))
            continue;
        unknownKey(member, what, allowed);
        ok = false;
    }
    return ok;
}

void FileBuilder::readMembers(JsonValue j, const KeyTable& keys, const char* what, std::vector<JsonValue>& out) {
    // Resets every slot, since the vector still holds the members of the entry before.
    out.assign(keys.size(), JsonValue());
    for (JsonValue member : j) {
        int at = keys.indexOf(member.key());
        if (at >= 0) {
            if (!out[at]) out[at] = member;  // a repeated key reads as its first, as find() does
            continue;
        }
        unknownKey(member, what, keys.names());
    }
}

void FileBuilder::unknownKey(JsonValue member, const char* what, const std::vector<std::string>& allowed) {
    std::string key(member.key());
    error(member, "unknown key \"" + key + "\" of " + what + closestName(key, allowed));
}

// Each stage has a fixed share of the bar, and the shares of objects and fields meet at 0.6. With
// 200 of 400 objects created the result is 0.15 + 0.45 * 0.5 = 0.375. The max with 1 avoids
// dividing by zero in a file without objects or components.
float FileBuilder::progress() const {
    switch (stage_) {
        case Stage::Parse:
            return 0.0f;
        case Stage::Assets:
            return 0.1f;
        case Stage::Objects:
            return 0.15f +
                   0.45f * static_cast<float>(nextObject_) / static_cast<float>(std::max<size_t>(totalObjects_, 1));
        case Stage::Fields:
            return 0.6f + 0.4f * static_cast<float>(nextComponent_) /
                              static_cast<float>(std::max<size_t>(components_.size(), 1));
        case Stage::Done:
            return 1.0f;
    }
    return 1.0f;
}

bool FileBuilder::step(Engine& engine) {
    // Set before anything else, because parse() and the callbacks below reach the engine through
    // it.
    engine_ = &engine;
    // Installed on the first call only. The callbacks capture this, which holds because a builder
    // cannot be copied or moved.
    if (!ctx_.objectById) {
        // The answer depends on currentScope_, so whoever reads fields must set it first. An
        // unknown or hidden id gives an empty handle, not an error.
        ctx_.objectById = [this](std::string_view id) -> ObjectId {
            const IdEntry* entry = ids_.find(id);
            if (!entry) return {};
            // A template sees its own objects and the scene's; the scene does not see into templates.
            if (entry->scope != currentScope_ && entry->scope != 0) return {};
            return entry->object;
        };
        ctx_.assetByName = [this](JsonValue name) { return assetNamed(name); };
        ctx_.checkAssetFile = [this](JsonValue at, const std::string& file) {
            if (engine_) checkAssetFile(*engine_, at, file);
        };
    }
    switch (stage_) {
        case Stage::Parse:
            parse();
            break;
        case Stage::Assets:
            createAssets(engine);
            break;
        case Stage::Objects:
            createObjects(engine);
            break;
        case Stage::Fields:
            readFields(engine);
            break;
        case Stage::Done:
            break;
    }
    // Catches a limit reached in a stage that does not test it itself, such as parse().
    tooManyErrors();
    return stage_ == Stage::Done;
}

void FileBuilder::parse() {
    if (stage_ != Stage::Parse) return;
    // Only a file read from disk is kept: its inputs can be looked at again.
    const bool fromFile = !givenDoc_ && !text_;
    // The assets folder and the mode are part of the key because placements are expanded with
    // both: the same file may give another document under another folder.
    KeptDocKey key{ctx_.file, engine_->assets().folder().string(), mode_ == Mode::Library};
    if (fromFile) {
        if (auto kept = findKeptDoc(key, engine_)) {
            doc_ = kept->doc;
            templateFiles_ = kept->templateFiles;
            expanded_ = kept->expanded;
            // The callback belongs to this builder, so it has to be set again even though the
            // document is reused.
            if (expanded_) locateInSources();
            readTop();
            return;
        }
    }
    auto made = std::make_shared<KeptDoc>();
    // Null unless the builder was given a document; text or the file on disk then fills it in
    // below.
    std::unique_ptr<JsonDoc> doc = std::move(givenDoc_);
    if (text_) {
        doc = parseDoc(std::move(*text_), ctx_.file, ctx_.errors);
        text_.reset();
    } else if (!doc) {
        std::error_code ec;
        std::filesystem::path resolved = std::filesystem::weakly_canonical(filePath_, ec);
        if (ec)
            made->inputs.trustworthy = false;
        else
            made->inputs.addResolved(filePath_, resolved);
        // Stamped before reading: a change while it is read shows next time.
        made->inputs.addFile(filePath_, stampOf(filePath_));
        doc = readDoc(filePath_, ctx_.errors);
    }
    // parseDoc() and readDoc() have already recorded the reason, so failed() is true by now.
    if (!doc) {
        stage_ = Stage::Done;
        return;
    }
    if (hasPlacements(*doc)) {
        ExpandedAssets expanded;
        doc = expandPlacements(std::move(doc),
                               {ctx_.file, filePath_.empty() ? std::filesystem::path(ctx_.file) : filePath_,
                                engine_->assets().folder(), engine_, mode_ == Mode::Library},
                               ctx_.errors, &expanded, &made->inputs);
        templateFiles_ = std::move(expanded.templateFiles);
        expanded_ = true;
        // Set before readTop(), so that its errors already point to where the values were written.
        locateInSources();
    }
    doc_ = std::move(doc);
    // A document with errors is not kept: the path above for a kept one skips parsing and
    // expansion, so a second load would not report them again. Errors of readTop() are no concern,
    // as it runs on both paths.
    if (fromFile && ctx_.errors.empty()) {
        made->doc = doc_;
        made->templateFiles = templateFiles_;
        made->expanded = expanded_;
        keepDoc(key, std::move(made));
    }
    readTop();
}

void FileBuilder::locateInSources() {
    // Looks at doc_ when called, not now. Once readFields() has let go of the document, a place is
    // just the file and the path, with "/" for the root.
    ctx_.locate = [this](const std::string& path) {
        return doc_ ? placeOf(*doc_, ctx_.file, path) : ctx_.file + ": " + (path.empty() ? "/" : path);
    };
}

// A name written in the scene names its own assets, then the library's; one inside a copy of
// another file's template names that file's assets, then the library's.
AssetId FileBuilder::assetNamed(JsonValue name) const {
    std::string text(name.str());
    // Without template files every name belongs to this file, so the search for its origin is
    // skipped.
    const JsonDoc* file = templateFiles_.empty() ? nullptr : JsonDocWriter::origin(name, ctx_.file).value.document();
    // A name from a template's file that is missing there goes straight to the library and never
    // to localAssets_, even if the scene has an asset of that name.
    if (file && templateFiles_.count(file)) {
        if (auto it = fileAssets_.find(std::make_pair(file, text)); it != fileAssets_.end()) return it->second;
    } else if (auto it = localAssets_.find(text); it != localAssets_.end()) {
        return it->second;
    }
    return engine_ ? engine_->assets().findShared(text) : AssetId{};
}

void FileBuilder::readTop() {
    // Assume failure: the early returns below leave the build finished, and only reaching the end
    // moves it on to the assets. A bad name or key is recorded without returning, so later
    // problems are found too.
    stage_ = Stage::Done;
    JsonValue root = doc_->root();
    std::vector<std::string> sceneKeys = kSceneKeys, libraryKeys = kLibraryKeys;
    // This key is allowed only in an expanded document; in one without placements it is reported
    // as unknown.
    if (expanded_) {
        sceneKeys.emplace_back(kTemplateFileAssetsKey);
        libraryKeys.emplace_back(kTemplateFileAssetsKey);
    }
    if (mode_ == Mode::Scene) {
        if (!root.isObject()) {
            error("",
                  "expected a scene (an object with \"name\", \"assets\" and \"objects\"), found " + root.typeName());
            return;
        }
        checkKeys(root, sceneKeys, "a scene");
        JsonValue name = root.find("name");
        if (!name)
            error("", "a scene needs a \"name\" (a string)");
        else if (!name.isString())
            error(name, "expected a string, found " + name.typeName());
        else if (name.str().empty())
            error(name, "a scene name cannot be empty");
        else
            sceneName_ = std::string(name.str());
        if (JsonValue objects = root.find("objects")) {
            if (!objects.isArray()) {
                error(objects, "expected an array of objects, found " + objects.typeName());
            } else {
                // Root objects have no parent and belong to scope 0, the scene's own.
                for (JsonValue o : objects) objects_.push_back({o, {}, 0, {}});
                // Counts nested objects too, so that progress() has its total before any object is
                // created.
                totalObjects_ += countObjects(objects);
                ids_.reserve(totalObjects_);
            }
        }
    } else {
        if (!root.isObject()) {
            error("", "expected a library (an object with \"assets\"), found " + root.typeName());
            return;
        }
        checkKeys(root, libraryKeys, "the library");
    }
    // The build still goes on; createAssets() skips an "assets" that is not an object.
    if (JsonValue assets = root.find("assets"); assets && !assets.isObject())
        error(assets, "expected an object of assets by name, found " + assets.typeName());
    stage_ = Stage::Assets;
}

// Keeps its own stack of lists instead of recursing. Two objects, one of them with three children,
// count as 5; a "children" that is not an array adds nothing.
size_t FileBuilder::countObjects(JsonValue objects) const {
    size_t n = 0;
    std::vector<JsonValue> todo{objects};
    while (!todo.empty()) {
        JsonValue list = todo.back();
        todo.pop_back();
        if (!list.isArray()) continue;
        for (JsonValue o : list) {
            ++n;
            if (JsonValue c = o.find("children")) todo.push_back(c);
        }
    }
    return n;
}

// The order matters: prototypes are reached through their template assets, so they go before the
// assets are removed. The take calls empty their lists, so a second discard() finds nothing left
// to remove.
void FileBuilder::discard(Engine& engine) {
    for (ObjectId id : takeRoots())
        if (GameObject* o = engine.object(id)) engine.destroyDetached(*o);
    for (AssetId id : templates_)
        if (auto* t = dynamic_cast<TemplateAsset*>(engine.assets().get(id))) {
            if (GameObject* o = engine.object(t->prototype)) engine.destroyDetached(*o);
            // Cleared so that the handler from ensureTemplateCleanup() has no object to look for
            // when the asset is removed below.
            t->prototype = {};
        }
    templates_.clear();
    for (AssetId id : takeAssets()) engine.assets().remove(id);
    components_.clear();
    ids_.clear();
    localAssets_.clear();
    fileAssets_.clear();
}

}  // namespace truant::scenefiles
