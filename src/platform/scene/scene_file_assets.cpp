// The scene builder's assets: each entry of "assets" becomes an asset of its registered
// kind; their fields are read once every asset of the file exists, so that a material may
// name a texture further down.
#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_doc_writer.h"
#include "platform/scene/placement.h"
#include "platform/scene/scene_file_builder.h"

namespace truant::scenefiles {

namespace {

// "a, b, c or d"
std::string listOfKinds(const std::vector<std::string>& kinds) {
    std::string out;
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) out += i + 1 == kinds.size() ? " or " : ", ";
        out += kinds[i];
    }
    return out;
}

}  // namespace

void FileBuilder::createAssets(Engine& engine) {
    JsonValue assets = doc_->root().find("assets");
    if (assets && assets.isObject()) {
        for (JsonValue a : assets) {
            createAsset(engine, std::string(a.key()), a);
            if (tooManyErrors()) return;
        }
    }
    for (JsonValue element : doc_->root().find(kTemplateFileAssetsKey))
        for (JsonValue a : element) {
            createAsset(engine, std::string(a.key()), a, JsonDocWriter::origin(a, ctx_.file).value.document());
            if (tooManyErrors()) return;
        }
    currentScope_ = 0;
    for (const PendingAsset& p : assetFields_) {
        if (AssetBase* asset = engine.assets().get(p.asset)) readAssetFields(p, *asset);
        if (tooManyErrors()) return;
    }
    assetFields_.clear();
    stage_ = Stage::Objects;
}

void FileBuilder::createAsset(Engine& engine, std::string name, JsonValue entry, const JsonDoc* file) {
    if (name.empty()) {
        error(entry, "an asset name cannot be empty");
        return;
    }
    if (!entry.isObject()) {
        error(entry, "expected an asset (an object with a \"kind\"), found " + entry.typeName());
        return;
    }
    const Registry& registry = Registry::instance();
    JsonValue kindValue = entry.find("kind");
    if (!kindValue || !kindValue.isString()) {
        error(entry, "kind", "an asset needs a \"kind\" (a string): " + listOfKinds(registry.assetKindNames()));
        return;
    }
    const AssetKindInfo* kind = registry.assetKind(kindValue.str());
    if (!kind) {
        std::string asked(kindValue.str());
        error(kindValue, "unknown asset kind \"" + asked + "\"" + closestName(asked, registry.assetKindNames()));
        return;
    }
    JsonValue prototype;
    if (!kind->prototypeKey.empty()) {
        prototype = entry.find(kind->prototypeKey);
        if (!prototype) {
            error(entry, "a " + kind->name + " needs an \"" + kind->prototypeKey + "\"");
            return;
        }
    }
    ensureTemplateCleanup(engine);
    AssetId id =
        file ? engine.assets().addPrivate(name, kind->create()) : engine.assets().addUnnamed(name, kind->create());
    // A template remembers its file: placements in other files read it from there.
    if (auto* t = dynamic_cast<TemplateAsset*>(engine.assets().get(id)))
        t->sourceFile = file ? JsonDocWriter::origin(entry, ctx_.file).file : ctx_.file;
    assets_.push_back(id);
    if (file)
        fileAssets_[{file, name}] = id;
    else
        localAssets_[std::move(name)] = id;
    assetFields_.push_back({id, kind, entry});
    if (prototype) {
        templates_.push_back(id);
        objects_.push_back({prototype, {}, ++scopeCount_, id});
        totalObjects_ += 1;
        if (JsonValue children = prototype.find("children")) totalObjects_ += countObjects(children);
    }
}

// An asset file names a place inside the assets folder: no absolute path, no ".." above
// the folder, no symbolic link that leads out of it.
void FileBuilder::checkAssetFile(Engine& engine, JsonValue at, const std::string& file) {
    namespace fs = std::filesystem;
    if (file.empty()) {
        error(at, "an asset file name cannot be empty");
        return;
    }
    const fs::path name(file);
    if (name.has_root_path()) {
        error(at, "\"" + file + "\" is an absolute path; asset files are named relative to the assets folder");
        return;
    }
    int depth = 0;
    for (const fs::path& part : name) {
        if (part == "..")
            --depth;
        else if (part != "." && !part.empty())
            ++depth;
        if (depth < 0) {
            error(at, "\"" + file + "\" leads out of the assets folder");
            return;
        }
    }
    const fs::path& folder = engine.assets().folder();
    if (folder.empty()) return;  // a scene given alone: nothing to resolve against
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) {
        error(at, "the assets folder " + folder.string() + " cannot be read: " + ec.message());
        return;
    }
    const fs::path resolved = fs::weakly_canonical(root / name, ec);
    if (ec) {
        error(at, "\"" + file + "\" cannot be followed in the assets folder: " + ec.message());
        return;
    }
    // Only a symbolic link can lead out once ".." stays inside.
    if (std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end()).first != root.end()) {
        error(at, "\"" + file + "\" leads out of the assets folder through a symbolic link");
        return;
    }
    if (requireFiles && !fs::is_regular_file(resolved, ec))
        error(at, "no file \"" + file + "\" in the assets folder " + folder.string());
}

}  // namespace truant::scenefiles
