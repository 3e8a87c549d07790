#include "platform/scene/scene_file_builder.h"

#include <algorithm>

#include "platform/core/printable.h"
#include "platform/core/text_file.h"
#include "platform/engine/engine.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/assets.h"
#include "platform/ui/font.h"

namespace truant::scenefiles {

namespace {

const std::vector<std::string> kSceneKeys = {"$schema", "name", "assets", "objects"};
const std::vector<std::string> kLibraryKeys = {"$schema", "assets"};
const std::vector<std::string> kObjectKeys = {"name",     "id",    "tag",  "active",     "position",
                                              "rotation", "scale", "rect", "components", "children"};
const std::vector<std::string> kComponentKeys = {"type", "enabled", "fields"};
const std::vector<std::string> kAssetKinds = {"sound", "sprite", "texture",  "material",
                                              "mesh",  "font",   "template", "animation-controller"};

template <class A>
std::unique_ptr<AssetBase> own(std::unique_ptr<A> a) {
    return std::unique_ptr<AssetBase>(std::move(a));
}

// Removes the prototype objects of a template asset before the asset goes.
struct TemplateCleanup {
    Engine* engine;
    std::function<void(AssetBase&)> next;
    void operator()(AssetBase& asset) const {
        if (auto* t = dynamic_cast<TemplateAsset*>(&asset)) {
            if (GameObject* prototype = engine->object(t->prototype)) engine->destroyDetached(*prototype);
            t->prototype = {};
        }
        if (next) next(asset);
    }
};

// Whether JSON path `a` comes before `b` in the file: token by token, array indexes as numbers.
bool pathBefore(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        size_t ei = a.find('/', i + 1), ej = b.find('/', j + 1);
        std::string_view ta =
            std::string_view(a).substr(i + 1, ei == std::string::npos ? std::string::npos : ei - i - 1);
        std::string_view tb =
            std::string_view(b).substr(j + 1, ej == std::string::npos ? std::string::npos : ej - j - 1);
        if (ta != tb) {
            bool numbers = !ta.empty() && !tb.empty() && std::all_of(ta.begin(), ta.end(), ::isdigit) &&
                           std::all_of(tb.begin(), tb.end(), ::isdigit);
            if (numbers && ta.size() != tb.size()) return ta.size() < tb.size();
            return ta < tb;
        }
        if (ei == std::string::npos || ej == std::string::npos)
            return ei == std::string::npos && ej != std::string::npos;
        i = ei;
        j = ej;
    }
    return a.size() < b.size();
}

}  // namespace

std::string pointerToken(const std::string& key) {
    std::string out;
    out.reserve(key.size());
    for (char ch : key) {
        if (ch == '~')
            out += "~0";
        else if (ch == '/')
            out += "~1";
        else
            out += ch;
    }
    return out;
}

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

void ensureTemplateCleanup(Engine& engine) {
    auto& hook = engine.assets().onRemove;
    if (hook.target<TemplateCleanup>()) return;
    hook = TemplateCleanup{&engine, std::move(hook)};
}

// ---------------------------------------------------------------- the builder

FileBuilder::FileBuilder(std::filesystem::path file, Mode mode) : filePath_(std::move(file)), mode_(mode) {
    ctx_.file = filePath_.string();
}

FileBuilder::FileBuilder(std::string file, std::string text, Mode mode) : text_(std::move(text)), mode_(mode) {
    ctx_.file = std::move(file);
}

FileBuilder::FileBuilder(std::string file, std::unique_ptr<JsonDoc> document, Mode mode)
    : doc_(std::move(document)), mode_(mode) {
    ctx_.file = std::move(file);
    readTop();
}

bool FileBuilder::tooManyErrors() {
    if (ctx_.errors.size() < kMaxErrors) return false;
    if (stage_ != Stage::Done) {
        ctx_.errors.push_back(ctx_.file + ": too many errors; stopped looking after " + std::to_string(kMaxErrors));
        stage_ = Stage::Done;
    }
    return true;
}

bool FileBuilder::checkKeys(JsonValue j, const std::vector<std::string>& allowed, const std::string& path,
                            const char* what) {
    bool ok = true;
    for (JsonValue member : j) {
        std::string key(member.key());
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
        error(path + "/" + pointerToken(key), "unknown key \"" + key + "\" of " + what + closestName(key, allowed));
        ok = false;
    }
    return ok;
}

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
    engine_ = &engine;
    if (!ctx_.objectById) {
        ctx_.objectById = [this](const std::string& id) -> ObjectId {
            auto it = ids_.find(id);
            if (it == ids_.end()) return {};
            // A template sees its own objects and the scene's; the scene does not see into templates.
            if (it->second.scope != currentScope_ && it->second.scope != 0) return {};
            return it->second.object;
        };
        ctx_.assetByName = [this](const std::string& name) -> AssetId {
            if (auto it = localAssets_.find(name); it != localAssets_.end()) return it->second;
            return engine_ ? engine_->assets().findShared(name) : AssetId{};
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
    tooManyErrors();
    return stage_ == Stage::Done;
}

void FileBuilder::parse() {
    if (doc_ || stage_ != Stage::Parse) return;
    if (text_) {
        doc_ = parseDoc(std::move(*text_), ctx_.file, ctx_.errors);
        text_.reset();
    } else {
        doc_ = readDoc(filePath_, ctx_.errors);
    }
    if (!doc_) {
        stage_ = Stage::Done;
        return;
    }
    readTop();
}

void FileBuilder::readTop() {
    stage_ = Stage::Done;
    JsonValue root = doc_->root();
    if (mode_ == Mode::Scene) {
        if (!root.isObject()) {
            error("",
                  "expected a scene (an object with \"name\", \"assets\" and \"objects\"), found " + root.typeName());
            return;
        }
        checkKeys(root, kSceneKeys, "", "a scene");
        JsonValue name = root.find("name");
        if (!name)
            error("", "a scene needs a \"name\" (a string)");
        else if (!name.isString())
            error("/name", "expected a string, found " + name.typeName());
        else if (name.str().empty())
            error("/name", "a scene name cannot be empty");
        else
            sceneName_ = std::string(name.str());
        if (JsonValue objects = root.find("objects")) {
            if (!objects.isArray()) {
                error("/objects", "expected an array of objects, found " + objects.typeName());
            } else {
                size_t i = 0;
                for (JsonValue o : objects) objects_.push_back({o, "/objects/" + std::to_string(i++), {}, 0, {}});
                totalObjects_ += countObjects(objects);
            }
        }
    } else {
        if (!root.isObject()) {
            error("", "expected a library (an object with \"assets\"), found " + root.typeName());
            return;
        }
        checkKeys(root, kLibraryKeys, "", "the library");
    }
    if (JsonValue assets = root.find("assets"); assets && !assets.isObject())
        error("/assets", "expected an object of assets by name, found " + assets.typeName());
    stage_ = Stage::Assets;
}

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

// ---------------------------------------------------------------- assets

void FileBuilder::createAssets(Engine& engine) {
    JsonValue assets = doc_->root().find("assets");
    if (assets && assets.isObject()) {
        for (JsonValue a : assets) {
            std::string name(a.key());
            createAsset(engine, name, a, "/assets/" + pointerToken(name));
            if (tooManyErrors()) return;
        }
    }
    // Materials name their texture, which may come later in the file.
    currentScope_ = 0;
    for (auto& m : materials_) {
        auto* material = dynamic_cast<Material*>(engine.assets().get(m.asset));
        if (!material) continue;
        try {
            FieldTraits<Asset<Texture>>::read(m.texture.toJson(), material->mainTexture, ctx_, m.path);
        } catch (const std::exception& e) {
            error(m.path, std::string("cannot read the value: ") + e.what());
        }
    }
    materials_.clear();
    stage_ = Stage::Objects;
}

void FileBuilder::createAsset(Engine& engine, const std::string& name, JsonValue entry, const std::string& path) {
    if (name.empty()) {
        error(path, "an asset name cannot be empty");
        return;
    }
    if (!entry.isObject()) {
        error(path, "expected an asset (an object with a \"kind\"), found " + entry.typeName());
        return;
    }
    JsonValue kindValue = entry.find("kind");
    if (!kindValue || !kindValue.isString()) {
        error(path + "/kind",
              "an asset needs a \"kind\" (a string): sound, sprite, texture, material, mesh, font, template "
              "or animation-controller");
        return;
    }
    std::string kind(kindValue.str());
    if (std::find(kAssetKinds.begin(), kAssetKinds.end(), kind) == kAssetKinds.end()) {
        error(path + "/kind", "unknown asset kind \"" + kind + "\"" + closestName(kind, kAssetKinds));
        return;
    }
    auto readString = [&](const char* key, std::string& out) {
        if (JsonValue v = entry.find(key)) FieldTraits<std::string>::read(v.toJson(), out, ctx_, path + "/" + key);
    };
    auto readFile = [&](std::string& out) {
        if (!entry.find("file")) return;
        size_t before = ctx_.errors.size();
        readString("file", out);
        if (ctx_.errors.size() == before) checkAssetFile(engine, out, path + "/file");
    };
    auto readColor = [&](Color& out) {
        if (JsonValue v = entry.find("color")) FieldTraits<Color>::read(v.toJson(), out, ctx_, path + "/color");
    };
    std::string what = "a " + kind + " asset";
    std::unique_ptr<AssetBase> asset;
    if (kind == "sound") {
        checkKeys(entry, {"kind", "file"}, path, what.c_str());
        auto a = std::make_unique<SoundClip>();
        readFile(a->file);
        asset = own(std::move(a));
    } else if (kind == "sprite") {
        checkKeys(entry, {"kind", "file", "color"}, path, what.c_str());
        auto a = std::make_unique<Sprite>();
        readFile(a->file);
        readColor(a->color);
        asset = own(std::move(a));
    } else if (kind == "texture") {
        checkKeys(entry, {"kind", "file", "color"}, path, what.c_str());
        auto a = std::make_unique<Texture>();
        readFile(a->file);
        readColor(a->color);
        asset = own(std::move(a));
    } else if (kind == "material") {
        checkKeys(entry, {"kind", "color", "texture", "worldTiling"}, path, what.c_str());
        auto a = std::make_unique<Material>();
        readColor(a->color);
        if (JsonValue v = entry.find("worldTiling"))
            if (FieldTraits<float>::read(v.toJson(), a->worldTiling, ctx_, path + "/worldTiling") && a->worldTiling < 0)
                error(path + "/worldTiling", "expected a number of metres, 0 or more");
        asset = own(std::move(a));
    } else if (kind == "mesh") {
        checkKeys(entry, {"kind", "primitive", "file"}, path, what.c_str());
        auto a = std::make_unique<Mesh>();
        JsonValue primitive = entry.find("primitive");
        JsonValue file = entry.find("file");
        if (primitive && file)
            error(path, "a mesh is a \"primitive\" or a \"file\", not both");
        else if (!primitive && !file)
            error(path, "a mesh needs a \"primitive\" (cube, sphere, capsule, cylinder, plane, quad) or a \"file\"");
        if (primitive) {
            FieldTraits<MeshPrimitive>::read(primitive.toJson(), a->primitive, ctx_, path + "/primitive");
            if (a->primitive == MeshPrimitive::none && primitive.isString() && primitive.str() == "none")
                error(path + "/primitive", "a mesh primitive cannot be none");
        }
        readFile(a->file);
        asset = own(std::move(a));
    } else if (kind == "font") {
        checkKeys(entry, {"kind", "file"}, path, what.c_str());
        auto a = std::make_unique<Font>();
        readFile(a->file);
        asset = own(std::move(a));
    } else if (kind == "animation-controller") {
        checkKeys(entry, {"kind", "parameters", "layers"}, path, what.c_str());
        auto a = std::make_unique<AnimationControllerAsset>();
        if (JsonValue params = entry.find("parameters")) {
            if (!params.isObject()) {
                error(path + "/parameters",
                      "expected an object {\"<name>\": \"bool\"|\"int\"|\"float\"|\"trigger\"}, found " +
                          params.typeName());
            } else {
                static const std::vector<std::pair<std::string_view, AnimatorParameterType>> types = {
                    {"bool", AnimatorParameterType::Bool},
                    {"int", AnimatorParameterType::Int},
                    {"float", AnimatorParameterType::Float},
                    {"trigger", AnimatorParameterType::Trigger}};
                for (JsonValue param : params) {
                    std::string key(param.key());
                    std::string p = path + "/parameters/" + pointerToken(key);
                    auto found = std::find_if(types.begin(), types.end(),
                                              [&](auto& t) { return param.isString() && t.first == param.str(); });
                    if (found == types.end()) {
                        error(p, "expected \"bool\", \"int\", \"float\" or \"trigger\", found " +
                                     (param.isString() ? "\"" + std::string(param.str()) + "\"" : param.typeName()));
                        continue;
                    }
                    a->parameters.push_back({key, found->second});
                }
            }
        }
        if (JsonValue layers = entry.find("layers")) {
            if (!layers.isArray()) {
                error(path + "/layers",
                      "expected an array of layers (arrays of state names), found " + layers.typeName());
            } else {
                size_t i = 0;
                for (JsonValue layer : layers) {
                    std::vector<std::string> states;
                    std::string p = path + "/layers/" + std::to_string(i++);
                    if (FieldTraits<std::vector<std::string>>::read(layer.toJson(), states, ctx_, p)) {
                        if (states.empty()) error(p, "a layer needs at least one state");
                        a->layers.push_back(std::move(states));
                    }
                }
            }
        }
        asset = own(std::move(a));
    } else {  // template
        checkKeys(entry, {"kind", "object"}, path, what.c_str());
        if (!entry.contains("object")) {
            error(path, "a template needs an \"object\"");
            return;
        }
        asset = own(std::make_unique<TemplateAsset>());
    }
    ensureTemplateCleanup(engine);
    AssetId id = engine.assets().addUnnamed(name, std::move(asset));
    assets_.push_back(id);
    localAssets_[name] = id;
    if (kind == "material") {
        if (JsonValue t = entry.find("texture")) materials_.push_back({id, t, path + "/texture"});
    } else if (kind == "template") {
        templates_.push_back(id);
        JsonValue object = entry.find("object");
        objects_.push_back({object, path + "/object", {}, ++scopeCount_, id});
        totalObjects_ += 1;
        if (JsonValue children = object.find("children")) totalObjects_ += countObjects(children);
    }
}

// An asset file names a place inside the assets folder: no absolute path, no ".." above
// the folder, no symbolic link that leads out of it.
void FileBuilder::checkAssetFile(Engine& engine, const std::string& file, const std::string& path) {
    namespace fs = std::filesystem;
    if (file.empty()) {
        error(path, "an asset file name cannot be empty");
        return;
    }
    const fs::path name(file);
    if (name.has_root_path()) {
        error(path, "\"" + file + "\" is an absolute path; asset files are named relative to the assets folder");
        return;
    }
    int depth = 0;
    for (const fs::path& part : name) {
        if (part == "..")
            --depth;
        else if (part != "." && !part.empty())
            ++depth;
        if (depth < 0) {
            error(path, "\"" + file + "\" leads out of the assets folder");
            return;
        }
    }
    const fs::path& folder = engine.assets().folder();
    if (folder.empty()) return;  // a scene given alone: nothing to resolve against
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) {
        error(path, "the assets folder " + folder.string() + " cannot be read: " + ec.message());
        return;
    }
    const fs::path resolved = fs::weakly_canonical(root / name, ec);
    if (ec) {
        error(path, "\"" + file + "\" cannot be followed in the assets folder: " + ec.message());
        return;
    }
    // Only a symbolic link can lead out once ".." stays inside.
    if (std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end()).first != root.end()) {
        error(path, "\"" + file + "\" leads out of the assets folder through a symbolic link");
        return;
    }
    if (requireFiles && !fs::is_regular_file(resolved, ec))
        error(path, "no file \"" + file + "\" in the assets folder " + folder.string());
}

// ---------------------------------------------------------------- objects

void FileBuilder::createObjects(Engine& engine) {
    for (size_t n = 0; n < objectsPerStep && nextObject_ < objects_.size(); ++n) {
        // Copy: creating the object may add to the queue.
        PendingObject p = objects_[nextObject_++];
        createObject(engine, p);
        if (tooManyErrors()) return;
    }
    if (nextObject_ >= objects_.size()) {
        objects_.clear();
        objects_.shrink_to_fit();
        stage_ = Stage::Fields;
    }
}

void FileBuilder::createObject(Engine& engine, const PendingObject& p) {
    JsonValue entry = p.entry;
    if (!entry.isObject()) {
        error(p.path, "expected an object (with at least a \"name\"), found " + entry.typeName());
        return;
    }
    checkKeys(entry, kObjectKeys, p.path, "an object");
    std::string name;
    JsonValue nameValue = entry.find("name");
    if (!nameValue)
        error(p.path, "an object needs a \"name\" (a string)");
    else if (!nameValue.isString())
        error(p.path + "/name", "expected a string, found " + nameValue.typeName());
    else
        name = std::string(nameValue.str());

    GameObject* parent = p.parent.isNull() ? nullptr : engine.object(p.parent);
    if (!p.parent.isNull() && !parent) return;  // its parent went away while the scene was being built
    GameObject& o =
        parent ? engine.createObject(std::move(name), &parent->transform()) : engine.createDetached(std::move(name));
    if (!parent) {
        if (p.templateAsset.isNull())
            roots_.push_back(o.id());
        else if (auto* t = dynamic_cast<TemplateAsset*>(engine.assets().get(p.templateAsset)))
            t->prototype = o.id();
    }

    if (JsonValue id = entry.find("id")) {
        if (!id.isString()) {
            error(p.path + "/id", "expected a string, found " + id.typeName());
        } else if (id.str().empty()) {
            error(p.path + "/id", "an id cannot be empty");
        } else {
            auto [it, added] = ids_.try_emplace(std::string(id.str()), IdEntry{o.id(), p.scope, p.path});
            if (!added)
                error(p.path + "/id",
                      "duplicate id \"" + it->first + "\" (also used by the object at " + it->second.path + ")");
        }
    }
    if (JsonValue tag = entry.find("tag")) {
        if (tag.isString())
            o.setTag(std::string(tag.str()));
        else
            error(p.path + "/tag", "expected a string, found " + tag.typeName());
    }
    if (JsonValue active = entry.find("active")) {
        if (active.isBool())
            o.setActive(active.asBool());
        else
            error(p.path + "/active", "expected true or false, found " + active.typeName());
    }
    glm::vec3 v;
    if (JsonValue pos = entry.find("position"))
        if (FieldTraits<glm::vec3>::read(pos.toJson(), v, ctx_, p.path + "/position"))
            o.transform().setLocalPosition(v);
    if (JsonValue rot = entry.find("rotation"))
        if (FieldTraits<glm::vec3>::read(rot.toJson(), v, ctx_, p.path + "/rotation"))
            o.transform().setLocalEulerAngles(v);
    if (JsonValue scale = entry.find("scale"))
        if (FieldTraits<glm::vec3>::read(scale.toJson(), v, ctx_, p.path + "/scale")) o.transform().setLocalScale(v);

    if (JsonValue rect = entry.find("rect")) {
        std::string rp = p.path + "/rect";
        const TypeInfo* type = Registry::instance().find("RectTransform");
        if (!type) {
            error(rp, "\"rect\" needs the RectTransform component type, which is not registered");
        } else if (!rect.isObject()) {
            error(rp,
                  "expected an object with \"anchor\", \"pivot\", \"position\" and \"size\", found " + rect.typeName());
        } else {
            try {
                Component& c = engine.addComponent(o, *type);
                components_.push_back({c.id(), type, rect, {}, rp, rp, p.scope});
            } catch (const std::exception& e) {
                error(rp, std::string("cannot create the RectTransform: ") + e.what());
            }
        }
    }

    if (JsonValue comps = entry.find("components")) {
        if (!comps.isArray()) {
            error(p.path + "/components", "expected an array of components, found " + comps.typeName());
        } else {
            size_t i = 0;
            for (JsonValue c : comps)
                addComponentEntry(engine, o, c, p.path + "/components/" + std::to_string(i++), p.scope);
        }
    }

    if (JsonValue children = entry.find("children")) {
        if (!children.isArray()) {
            error(p.path + "/children", "expected an array of objects, found " + children.typeName());
        } else {
            size_t i = 0;
            for (JsonValue c : children)
                objects_.push_back({c, p.path + "/children/" + std::to_string(i++), o.id(), p.scope, {}});
        }
    }
}

void FileBuilder::addComponentEntry(Engine& engine, GameObject& object, JsonValue entry, const std::string& path,
                                    int scope) {
    if (!entry.isObject()) {
        error(path, "expected a component (an object with a \"type\"), found " + entry.typeName());
        return;
    }
    checkKeys(entry, kComponentKeys, path, "a component");
    JsonValue typeValue = entry.find("type");
    if (!typeValue || !typeValue.isString()) {
        error(path + "/type", "a component needs a \"type\" (a string)");
        return;
    }
    std::string typeName(typeValue.str());
    const TypeInfo* type = Registry::instance().find(typeName);
    if (!type) {
        error(path + "/type",
              "unknown component type \"" + typeName + "\"" + closestName(typeName, Registry::instance().names()));
        return;
    }
    JsonValue fields = entry.find("fields");
    if (fields && !fields.isObject()) {
        error(path + "/fields", "expected an object of field values, found " + fields.typeName());
        return;
    }
    try {
        Component& c = engine.addComponent(object, *type);
        components_.push_back({c.id(), type, fields, entry.find("enabled"), path, path + "/fields", scope});
    } catch (const std::exception& e) {
        error(path, "cannot create the " + type->name + ": " + e.what());
    }
}

// ---------------------------------------------------------------- field values

void FileBuilder::readFields(Engine& engine) {
    for (size_t n = 0; n < componentsPerStep && nextComponent_ < components_.size(); ++n) {
        readComponent(engine, components_[nextComponent_++]);
        if (tooManyErrors()) return;
    }
    if (nextComponent_ >= components_.size()) {
        collectComponentWarnings(engine);
        stage_ = Stage::Done;
        // The document is no longer needed: free it now rather than with the job.
        components_.clear();
        doc_.reset();
    }
}

void FileBuilder::readComponent(Engine& engine, const PendingComponent& p) {
    Component* c = engine.component(p.id);
    if (!c) return;
    if (collectWarnings && p.type->sceneWarnings) toWarn_.push_back({p.id, p.type, p.path});
    currentScope_ = p.scope;
    if (p.enabled) {
        if (p.enabled.isBool())
            c->setEnabled(p.enabled.asBool());
        else
            error(p.path + "/enabled", "expected true or false, found " + p.enabled.typeName());
    }
    if (!p.fields) return;
    void* self = p.type->self(*c);
    for (JsonValue value : p.fields) {
        std::string key(value.key());
        std::string path = p.fieldsPath + "/" + pointerToken(key);
        const FieldInfo* field = p.type->field(key);
        if (!field) {
            std::vector<std::string> names;
            for (auto& f : p.type->fields) names.push_back(f.name);
            error(path, p.type->name + " has no field \"" + key + "\"" + closestName(key, names));
            continue;
        }
        try {
            field->read(self, value.toJson(), ctx_, path);
        } catch (const std::exception& e) {
            error(path, std::string("cannot read the value: ") + e.what());
        }
    }
}

// Once every field is read, so that a component sees the references the file sets.
void FileBuilder::collectComponentWarnings(Engine& engine) {
    // In the order of the file: objects are created a level at a time, children after.
    std::stable_sort(toWarn_.begin(), toWarn_.end(),
                     [](const WarnedComponent& a, const WarnedComponent& b) { return pathBefore(a.path, b.path); });
    for (auto& w : toWarn_) {
        Component* c = engine.component(w.id);
        if (!c) continue;
        try {
            for (auto& message : w.type->sceneWarnings(*c))
                warnings_.push_back(ctx_.file + ": " + w.path + ": " + message);
        } catch (const std::exception& e) {
            warnings_.push_back(ctx_.file + ": " + w.path + ": cannot check the " + w.type->name + ": " + e.what());
        }
    }
    toWarn_.clear();
}

void FileBuilder::discard(Engine& engine) {
    for (ObjectId id : takeRoots())
        if (GameObject* o = engine.object(id)) engine.destroyDetached(*o);
    for (AssetId id : templates_)
        if (auto* t = dynamic_cast<TemplateAsset*>(engine.assets().get(id))) {
            if (GameObject* o = engine.object(t->prototype)) engine.destroyDetached(*o);
            t->prototype = {};
        }
    templates_.clear();
    for (AssetId id : takeAssets()) engine.assets().remove(id);
    components_.clear();
    ids_.clear();
    localAssets_.clear();
}

}  // namespace truant::scenefiles
