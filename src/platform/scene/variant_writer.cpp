#include "platform/scene/variant_writer.h"

#include <fstream>

#include "platform/core/text_file.h"
#include "platform/engine/engine.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_file_builder.h"

namespace truant::scenefiles {

namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string joinPath(const std::vector<std::string>& parts, size_t from) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) out += (i > from ? "/" : "") + parts[i];
    return out;
}

class VariantWriter {
public:
    VariantWriter(Engine& engine, std::filesystem::path file) : engine_(engine), file_(std::move(file)) {}

    // The name a placement's copy has: its own, else its template's root's.
    std::string placedName(const Json& entry) {
        if (entry.contains("name") && entry["name"].is_string()) return entry["name"];
        if (!entry["place"].is_string()) return {};
        std::string name = entry["place"];
        const Json* templates = nullptr;
        Json other;
        if (entry.contains("from") && entry["from"].is_string()) {
            other = read(file_.parent_path() / entry["from"].get<std::string>());
            templates = &other;
        } else if (doc_.contains("assets") && doc_["assets"].contains(name)) {
            templates = &doc_;
        } else if (auto* t = dynamic_cast<TemplateAsset*>(engine_.assets().get(engine_.assets().findShared(name)))) {
            other = read(t->sourceFile);
            templates = &other;
        }
        if (!templates || !templates->contains("assets") || !(*templates)["assets"].contains(name)) return {};
        const Json& object = (*templates)["assets"][name]["object"];
        if (object.contains("name") && object["name"].is_string()) return object["name"];
        return object.contains("place") ? placedName(object) : std::string();
    }

    static Json read(const std::filesystem::path& path) {
        std::string text, reason;
        if (!readTextFile(path, kMaxSceneFileBytes, text, reason)) return Json::object();
        return Json::parse(text, nullptr, false);
    }

    static void setField(Json& components, const FieldChange& c) {
        components[c.component]["fields"][c.field] = c.value;
    }

    // Where the change is written; false when the file does not describe the object.
    bool write(const FieldChange& c, std::string& problem) {
        std::vector<std::string> parts = splitPath(c.objectPath);
        Json* list = doc_.contains("objects") ? &doc_["objects"] : nullptr;
        for (size_t i = 0; i < parts.size(); ++i) {
            Json* entry = nullptr;
            if (list && list->is_array())
                for (Json& e : *list) {
                    bool placement = e.is_object() && e.contains("place");
                    std::string name =
                        placement ? placedName(e)
                                  : (e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "");
                    if (name == parts[i]) {
                        entry = &e;
                        break;
                    }
                }
            if (!entry) {
                if (i == 0 && doc_.contains("inherits")) {
                    setField(doc_["overrides"][c.objectPath]["components"], c);
                    return true;
                }
                problem = "the file has no object \"" + joinPath(parts, 0) + "\"";
                return false;
            }
            if (entry->contains("place")) {
                std::string rest = joinPath(parts, i + 1);
                setField(rest.empty() ? (*entry)["components"] : (*entry)["overrides"][rest]["components"], c);
                return true;
            }
            if (i + 1 == parts.size()) {
                Json& components = (*entry)["components"];
                if (components.is_array())
                    for (Json& component : components)
                        if (component.value("type", "") == c.component) {
                            component["fields"][c.field] = c.value;
                            return true;
                        }
                problem = "\"" + c.objectPath + "\" has no " + c.component + " component in the file";
                return false;
            }
            list = entry->contains("children") ? &(*entry)["children"] : nullptr;
        }
        return false;
    }

    std::vector<std::string> run(const std::vector<FieldChange>& changes) {
        doc_ = read(file_);
        if (!doc_.is_object()) return {file_.string() + ": cannot read the scene to write its variant"};
        std::vector<std::string> errors;
        for (auto& c : changes) {
            std::string problem;
            if (!write(c, problem)) errors.push_back(file_.string() + ": " + problem);
        }
        if (!errors.empty()) return errors;
        std::ofstream out(file_, std::ios::binary | std::ios::trunc);
        out << doc_.dump(2) << "\n";
        if (!out) errors.push_back(file_.string() + ": cannot write the file");
        return errors;
    }

private:
    Engine& engine_;
    std::filesystem::path file_;
    Json doc_;
};

}  // namespace

std::vector<std::string> saveAsVariant(Engine& engine, const std::filesystem::path& file,
                                       const std::vector<FieldChange>& changes) {
    return VariantWriter(engine, file).run(changes);
}

}  // namespace truant::scenefiles
