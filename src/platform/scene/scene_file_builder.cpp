#include "platform/scene/scene_file_builder.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/scene/assets.h"

namespace truant::scenefiles {

namespace {

const std::vector<std::string> kSceneKeys = {"$schema", "name", "assets", "objects"};
const std::vector<std::string> kLibraryKeys = {"$schema", "assets"};
const std::vector<std::string> kObjectKeys = {"name",     "id",    "tag",  "active",     "position",
                                              "rotation", "scale", "rect", "components", "children"};
const std::vector<std::string> kComponentKeys = {"type", "enabled", "fields"};
const std::vector<std::string> kAssetKinds = {"sound",    "sprite",   "texture",
                                              "material", "template", "animation-controller"};

std::pair<size_t, size_t> lineAndColumn(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

std::string at(const std::pair<size_t, size_t>& lc) {
    return "line " + std::to_string(lc.first) + ", column " + std::to_string(lc.second);
}

// The offset at which nesting first goes deeper than `limit`, if it does. Strings are
// skipped; anything else malformed is left to the parser.
std::optional<size_t> tooDeep(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > limit) return i;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

// The text of a JSON library exception without its "[json.exception...] parse error at ...:" prefix.
std::string parserReason(const std::string& what) {
    std::string s = what;
    if (auto close = s.find("] "); close != std::string::npos && s.rfind("[json.exception", 0) == 0)
        s = s.substr(close + 2);
    if (s.rfind("parse error", 0) == 0)
        if (auto colon = s.find(": "); colon != std::string::npos) s = s.substr(colon + 2);
    return s;
}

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

std::optional<json> parseJson(const std::string& text, const std::string& file, std::vector<std::string>& errors) {
    if (auto deep = tooDeep(text, kMaxNesting)) {
        errors.push_back(file + ": " + at(lineAndColumn(text, *deep)) + ": malformed JSON: nested deeper than " +
                         std::to_string(kMaxNesting) + " levels");
        return std::nullopt;
    }
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        errors.push_back(file + ": " + at(lineAndColumn(text, offset)) + ": malformed JSON: " + parserReason(e.what()));
    } catch (const json::exception& e) {
        // A number too large for a double: point at it when it can be found.
        std::string reason = parserReason(e.what());
        std::string where;
        if (auto q1 = reason.find('\''), q2 = reason.rfind('\''); q1 != std::string::npos && q2 > q1 + 1)
            if (auto pos = text.find(reason.substr(q1 + 1, q2 - q1 - 1)); pos != std::string::npos)
                where = at(lineAndColumn(text, pos)) + ": ";
        errors.push_back(file + ": " + where + "malformed JSON: " + reason);
    }
    return std::nullopt;
}

std::optional<json> readJson(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back(file.string() + ": cannot read the file");
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return parseJson(s.str(), file.string(), errors);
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

FileBuilder::FileBuilder(std::string file, json document, Mode mode) : doc_(std::move(document)), mode_(mode) {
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

bool FileBuilder::checkKeys(const json& j, const std::vector<std::string>& allowed, const std::string& path,
                            const char* what) {
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end()) continue;
        error(path + "/" + pointerToken(it.key()),
              "unknown key \"" + it.key() + "\" of " + what + closestName(it.key(), allowed));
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
    if (!doc_.is_null() || stage_ != Stage::Parse) return;
    std::optional<json> parsed;
    if (text_) {
        parsed = parseJson(*text_, ctx_.file, ctx_.errors);
        text_.reset();
    } else {
        parsed = readJson(filePath_, ctx_.errors);
    }
    if (!parsed) {
        stage_ = Stage::Done;
        return;
    }
    doc_ = std::move(*parsed);
    readTop();
}

void FileBuilder::readTop() {
    stage_ = Stage::Done;
    if (mode_ == Mode::Scene) {
        if (!doc_.is_object()) {
            error("", "expected a scene (an object with \"name\", \"assets\" and \"objects\"), found " +
                          jsonTypeName(doc_));
            return;
        }
        checkKeys(doc_, kSceneKeys, "", "a scene");
        auto name = doc_.find("name");
        if (name == doc_.end())
            error("", "a scene needs a \"name\" (a string)");
        else if (!name->is_string())
            error("/name", "expected a string, found " + jsonTypeName(*name));
        else if (name->get_ref<const std::string&>().empty())
            error("/name", "a scene name cannot be empty");
        else
            sceneName_ = name->get<std::string>();
        if (auto objects = doc_.find("objects"); objects != doc_.end()) {
            if (!objects->is_array()) {
                error("/objects", "expected an array of objects, found " + jsonTypeName(*objects));
            } else {
                for (size_t i = 0; i < objects->size(); ++i)
                    objects_.push_back({&(*objects)[i], "/objects/" + std::to_string(i), {}, 0, {}});
                totalObjects_ += countObjects(*objects);
            }
        }
    } else {
        if (!doc_.is_object()) {
            error("", "expected a library (an object with \"assets\"), found " + jsonTypeName(doc_));
            return;
        }
        checkKeys(doc_, kLibraryKeys, "", "the library");
    }
    if (auto assets = doc_.find("assets"); assets != doc_.end() && !assets->is_object())
        error("/assets", "expected an object of assets by name, found " + jsonTypeName(*assets));
    stage_ = Stage::Assets;
}

size_t FileBuilder::countObjects(const json& objects) const {
    size_t n = 0;
    std::vector<const json*> todo{&objects};
    while (!todo.empty()) {
        const json* list = todo.back();
        todo.pop_back();
        if (!list->is_array()) continue;
        for (auto& o : *list) {
            ++n;
            if (!o.is_object()) continue;
            if (auto c = o.find("children"); c != o.end()) todo.push_back(&*c);
        }
    }
    return n;
}

// ---------------------------------------------------------------- assets

void FileBuilder::createAssets(Engine& engine) {
    auto assets = doc_.find("assets");
    if (assets != doc_.end() && assets->is_object()) {
        for (auto it = assets->begin(); it != assets->end(); ++it) {
            createAsset(engine, it.key(), it.value(), "/assets/" + pointerToken(it.key()));
            if (tooManyErrors()) return;
        }
    }
    // Materials name their texture, which may come later in the file.
    currentScope_ = 0;
    for (auto& m : materials_) {
        auto* material = dynamic_cast<Material*>(engine.assets().get(m.asset));
        if (!material) continue;
        try {
            FieldTraits<Asset<Texture>>::read(*m.texture, material->mainTexture, ctx_, m.path);
        } catch (const std::exception& e) {
            error(m.path, std::string("cannot read the value: ") + e.what());
        }
    }
    materials_.clear();
    stage_ = Stage::Objects;
}

void FileBuilder::createAsset(Engine& engine, const std::string& name, const json& spec, const std::string& path) {
    if (name.empty()) {
        error(path, "an asset name cannot be empty");
        return;
    }
    if (!spec.is_object()) {
        error(path, "expected an asset (an object with a \"kind\"), found " + jsonTypeName(spec));
        return;
    }
    auto kindIt = spec.find("kind");
    if (kindIt == spec.end() || !kindIt->is_string()) {
        error(path + "/kind",
              "an asset needs a \"kind\" (a string): sound, sprite, texture, material, template or "
              "animation-controller");
        return;
    }
    const std::string& kind = kindIt->get_ref<const std::string&>();
    if (std::find(kAssetKinds.begin(), kAssetKinds.end(), kind) == kAssetKinds.end()) {
        error(path + "/kind", "unknown asset kind \"" + kind + "\"" + closestName(kind, kAssetKinds));
        return;
    }
    auto readString = [&](const char* key, std::string& out) {
        if (auto v = spec.find(key); v != spec.end()) FieldTraits<std::string>::read(*v, out, ctx_, path + "/" + key);
    };
    auto readColor = [&](Color& out) {
        if (auto v = spec.find("color"); v != spec.end()) FieldTraits<Color>::read(*v, out, ctx_, path + "/color");
    };
    std::string what = "a " + kind + " asset";
    std::unique_ptr<AssetBase> asset;
    if (kind == "sound") {
        checkKeys(spec, {"kind", "file"}, path, what.c_str());
        auto a = std::make_unique<SoundClip>();
        readString("file", a->file);
        asset = own(std::move(a));
    } else if (kind == "sprite") {
        checkKeys(spec, {"kind", "file", "color"}, path, what.c_str());
        auto a = std::make_unique<Sprite>();
        readString("file", a->file);
        readColor(a->color);
        asset = own(std::move(a));
    } else if (kind == "texture") {
        checkKeys(spec, {"kind", "file", "color"}, path, what.c_str());
        auto a = std::make_unique<Texture>();
        readString("file", a->file);
        readColor(a->color);
        asset = own(std::move(a));
    } else if (kind == "material") {
        checkKeys(spec, {"kind", "color", "texture"}, path, what.c_str());
        auto a = std::make_unique<Material>();
        readColor(a->color);
        asset = own(std::move(a));
    } else if (kind == "animation-controller") {
        checkKeys(spec, {"kind", "parameters", "layers"}, path, what.c_str());
        auto a = std::make_unique<AnimationControllerAsset>();
        if (auto params = spec.find("parameters"); params != spec.end()) {
            if (!params->is_object()) {
                error(path + "/parameters",
                      "expected an object {\"<name>\": \"bool\"|\"int\"|\"float\"|\"trigger\"}, "
                      "found " +
                          jsonTypeName(*params));
            } else {
                static const std::vector<std::pair<std::string, AnimatorParameterType>> types = {
                    {"bool", AnimatorParameterType::Bool},
                    {"int", AnimatorParameterType::Int},
                    {"float", AnimatorParameterType::Float},
                    {"trigger", AnimatorParameterType::Trigger}};
                for (auto it = params->begin(); it != params->end(); ++it) {
                    std::string p = path + "/parameters/" + pointerToken(it.key());
                    auto found = std::find_if(types.begin(), types.end(), [&](auto& t) {
                        return it.value().is_string() && t.first == it.value().template get_ref<const std::string&>();
                    });
                    if (found == types.end()) {
                        error(p, "expected \"bool\", \"int\", \"float\" or \"trigger\", found " +
                                     (it.value().is_string() ? "\"" + it.value().get<std::string>() + "\""
                                                             : jsonTypeName(it.value())));
                        continue;
                    }
                    a->parameters.push_back({it.key(), found->second});
                }
            }
        }
        if (auto layers = spec.find("layers"); layers != spec.end()) {
            if (!layers->is_array()) {
                error(path + "/layers",
                      "expected an array of layers (arrays of state names), found " + jsonTypeName(*layers));
            } else {
                for (size_t i = 0; i < layers->size(); ++i) {
                    std::vector<std::string> states;
                    std::string p = path + "/layers/" + std::to_string(i);
                    if (FieldTraits<std::vector<std::string>>::read((*layers)[i], states, ctx_, p)) {
                        if (states.empty()) error(p, "a layer needs at least one state");
                        a->layers.push_back(std::move(states));
                    }
                }
            }
        }
        asset = own(std::move(a));
    } else {  // template
        checkKeys(spec, {"kind", "object"}, path, what.c_str());
        if (!spec.contains("object")) {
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
        if (auto t = spec.find("texture"); t != spec.end()) materials_.push_back({id, &*t, path + "/texture"});
    } else if (kind == "template") {
        templates_.push_back(id);
        const json& object = spec["object"];
        objects_.push_back({&object, path + "/object", {}, ++scopeCount_, id});
        totalObjects_ += 1 + (object.is_object() && object.contains("children") ? countObjects(object["children"]) : 0);
    }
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
    const json& spec = *p.spec;
    if (!spec.is_object()) {
        error(p.path, "expected an object (with at least a \"name\"), found " + jsonTypeName(spec));
        return;
    }
    checkKeys(spec, kObjectKeys, p.path, "an object");
    std::string name;
    auto nameIt = spec.find("name");
    if (nameIt == spec.end())
        error(p.path, "an object needs a \"name\" (a string)");
    else if (!nameIt->is_string())
        error(p.path + "/name", "expected a string, found " + jsonTypeName(*nameIt));
    else
        name = nameIt->get<std::string>();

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

    if (auto id = spec.find("id"); id != spec.end()) {
        if (!id->is_string()) {
            error(p.path + "/id", "expected a string, found " + jsonTypeName(*id));
        } else if (id->get_ref<const std::string&>().empty()) {
            error(p.path + "/id", "an id cannot be empty");
        } else {
            auto [it, added] = ids_.try_emplace(id->get<std::string>(), IdEntry{o.id(), p.scope, p.path});
            if (!added)
                error(p.path + "/id",
                      "duplicate id \"" + it->first + "\" (also used by the object at " + it->second.path + ")");
        }
    }
    if (auto tag = spec.find("tag"); tag != spec.end()) {
        std::string value;
        if (FieldTraits<std::string>::read(*tag, value, ctx_, p.path + "/tag")) o.setTag(std::move(value));
    }
    if (auto active = spec.find("active"); active != spec.end()) {
        bool value = true;
        if (FieldTraits<bool>::read(*active, value, ctx_, p.path + "/active")) o.setActive(value);
    }
    glm::vec3 v;
    if (auto pos = spec.find("position"); pos != spec.end())
        if (FieldTraits<glm::vec3>::read(*pos, v, ctx_, p.path + "/position")) o.transform().setLocalPosition(v);
    if (auto rot = spec.find("rotation"); rot != spec.end())
        if (FieldTraits<glm::vec3>::read(*rot, v, ctx_, p.path + "/rotation")) o.transform().setLocalEulerAngles(v);
    if (auto scale = spec.find("scale"); scale != spec.end())
        if (FieldTraits<glm::vec3>::read(*scale, v, ctx_, p.path + "/scale")) o.transform().setLocalScale(v);

    if (auto rect = spec.find("rect"); rect != spec.end()) {
        std::string rp = p.path + "/rect";
        const TypeInfo* type = Registry::instance().find("RectTransform");
        if (!type) {
            error(rp, "\"rect\" needs the RectTransform component type, which is not registered");
        } else if (!rect->is_object()) {
            error(rp, "expected an object with \"anchor\", \"pivot\", \"position\" and \"size\", found " +
                          jsonTypeName(*rect));
        } else {
            try {
                Component& c = engine.addComponent(o, *type);
                components_.push_back({c.id(), type, &*rect, nullptr, rp, rp, p.scope});
            } catch (const std::exception& e) {
                error(rp, std::string("cannot create the RectTransform: ") + e.what());
            }
        }
    }

    if (auto comps = spec.find("components"); comps != spec.end()) {
        if (!comps->is_array()) {
            error(p.path + "/components", "expected an array of components, found " + jsonTypeName(*comps));
        } else {
            for (size_t i = 0; i < comps->size(); ++i)
                addComponentSpec(engine, o, (*comps)[i], p.path + "/components/" + std::to_string(i), p.scope);
        }
    }

    if (auto children = spec.find("children"); children != spec.end()) {
        if (!children->is_array()) {
            error(p.path + "/children", "expected an array of objects, found " + jsonTypeName(*children));
        } else {
            for (size_t i = 0; i < children->size(); ++i)
                objects_.push_back({&(*children)[i], p.path + "/children/" + std::to_string(i), o.id(), p.scope, {}});
        }
    }
}

void FileBuilder::addComponentSpec(Engine& engine, GameObject& object, const json& spec, const std::string& path,
                                   int scope) {
    if (!spec.is_object()) {
        error(path, "expected a component (an object with a \"type\"), found " + jsonTypeName(spec));
        return;
    }
    checkKeys(spec, kComponentKeys, path, "a component");
    auto typeIt = spec.find("type");
    if (typeIt == spec.end() || !typeIt->is_string()) {
        error(path + "/type", "a component needs a \"type\" (a string)");
        return;
    }
    const std::string& typeName = typeIt->get_ref<const std::string&>();
    const TypeInfo* type = Registry::instance().find(typeName);
    if (!type) {
        error(path + "/type",
              "unknown component type \"" + typeName + "\"" + closestName(typeName, Registry::instance().names()));
        return;
    }
    auto fields = spec.find("fields");
    auto enabled = spec.find("enabled");
    if (fields != spec.end() && !fields->is_object()) {
        error(path + "/fields", "expected an object of field values, found " + jsonTypeName(*fields));
        return;
    }
    try {
        Component& c = engine.addComponent(object, *type);
        components_.push_back({c.id(), type, fields == spec.end() ? nullptr : &*fields,
                               enabled == spec.end() ? nullptr : &*enabled, path, path + "/fields", scope});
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
    if (nextComponent_ >= components_.size()) stage_ = Stage::Done;
}

void FileBuilder::readComponent(Engine& engine, const PendingComponent& p) {
    Component* c = engine.component(p.id);
    if (!c) return;
    currentScope_ = p.scope;
    if (p.enabled) {
        bool enabled = true;
        if (FieldTraits<bool>::read(*p.enabled, enabled, ctx_, p.path + "/enabled")) c->setEnabled(enabled);
    }
    if (!p.fields) return;
    void* self = p.type->self(*c);
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        std::string path = p.fieldsPath + "/" + pointerToken(it.key());
        const FieldInfo* field = p.type->field(it.key());
        if (!field) {
            std::vector<std::string> names;
            for (auto& f : p.type->fields) names.push_back(f.name);
            error(path, p.type->name + " has no field \"" + it.key() + "\"" + closestName(it.key(), names));
            continue;
        }
        try {
            field->read(self, it.value(), ctx_, path);
        } catch (const std::exception& e) {
            error(path, std::string("cannot read the value: ") + e.what());
        }
    }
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
