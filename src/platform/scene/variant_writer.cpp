/*
 * Applies field changes to a scene file's JSON in memory and saves it only when every change found
 * its place. run loads the file into doc_ and hands each change to write, which turns a reference
 * path into an id, lets locate find where the file describes the object, and sets the value there.
 * doc_ is shared by all these steps, so it has to be loaded first, and a later change sees what
 * earlier ones added.
 */
#include "platform/scene/variant_writer.h"

#include "platform/core/object_path.h"
#include "platform/core/text_file.h"
#include "platform/engine/engine.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_file_builder.h"
#include "platform/services/settings_file.h"

namespace truant::scenefiles {

namespace {

using Json = nlohmann::ordered_json;

// With parts A, B, C and from = 1 the result is B/C; from = 3 gives an empty string, which locate
// uses for the root of a placement's copy.
std::string joinPath(const std::vector<std::string_view>& parts, size_t from) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (i > from) out += '/';
        out += parts[i];
    }
    return out;
}

class VariantWriter {
public:
    VariantWriter(Engine& engine, std::filesystem::path file) : engine_(engine), file_(std::move(file)) {}

    // The name a placement's copy has: its own, else its template's root's.
    std::string placedName(const Json& entry) {
        if (entry.contains("name") && entry["name"].is_string()) return entry["name"];
        // Callers make sure that `place` is present, as operator[] on a const Json cannot add a
        // missing key.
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
        // contains is false for anything but an object, so a template file that could not be read
        // or parsed ends in an empty name.
        if (!templates || !templates->contains("assets") || !(*templates)["assets"].contains(name)) return {};
        const Json& object = (*templates)["assets"][name]["object"];
        if (object.contains("name") && object["name"].is_string()) return object["name"];
        return object.contains("place") ? placedName(object) : std::string();
    }

    // An unreadable file gives an empty object; text that is not JSON gives a discarded value
    // instead of an exception, and is_object is false for it.
    static Json read(const std::filesystem::path& path) {
        std::string text, reason;
        if (!readTextFile(path, kMaxSceneFileBytes, text, reason)) return Json::object();
        return Json::parse(text, nullptr, false);
    }

    // Overrides key components by type, unlike the array in a written-out object. operator[]
    // creates each missing level, so an empty start becomes {"Light": {"fields": {"range": 5}}}.
    static void setField(Json& components, const FieldChange& c, const Json& value) {
        components[c.component]["fields"][c.field] = value;
    }

    // Where `doc` writes the object at `parts`: the object itself, written out all the way
    // down, or the placement whose copy holds it (`rest` is the path inside the copy).
    struct Located {
        Json* entry = nullptr;
        std::string rest;
        bool placed = false;
        size_t depth = 0;  // how many names of the path the file has
    };
    // Descends one name per round; the first entry with a matching name wins. For A/B/C where B is
    // a placement, the result is B's entry, rest C, placed true and depth 2.
    Located locate(Json& doc, const std::vector<std::string_view>& parts) {
        Located at;
        Json* list = doc.contains("objects") ? &doc["objects"] : nullptr;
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
            if (!entry) return at;
            at.depth = i + 1;
            if (entry->contains("place")) return {entry, joinPath(parts, i + 1), true, i + 1};
            if (i + 1 == parts.size()) at.entry = entry;
            list = entry->contains("children") ? &(*entry)["children"] : nullptr;
        }
        return at;
    }

    // The id a reference names the object at `path` by: the one the file (or the scene it
    // inherits) gives that object or the placement that is it.
    std::optional<std::string> idFor(Json& doc, const std::filesystem::path& file, const std::string& path,
                                     int inherited = 0) {
        Located at = locate(doc, splitObjectPath(path));
        // A non-empty rest means the object sits inside a placement's copy, where the placement's
        // own id would name the wrong object.
        if (at.entry && at.rest.empty() && at.entry->contains("id") && (*at.entry)["id"].is_string())
            return (*at.entry)["id"].get<std::string>();
        // Parents are searched only when this file has not even the first name of the path. The
        // limit of 16 ends a chain of files that inherit each other in a circle.
        if (at.depth == 0 && doc.contains("inherits") && doc["inherits"].is_string() && inherited < 16) {
            std::filesystem::path parentFile = file.parent_path() / doc["inherits"].get<std::string>();
            Json parent = read(parentFile);
            if (parent.is_object()) return idFor(parent, parentFile, path, inherited + 1);
        }
        return std::nullopt;
    }

    // Where the change is written; false when the file does not describe the object.
    bool write(const FieldChange& c, std::string& problem) {
        Json value = c.value;
        if (c.referencePath) {
            std::optional<std::string> id = idFor(doc_, file_, *c.referencePath);
            if (!id) {
                problem = "\"" + *c.referencePath + "\" has no id in the file for " + c.component + "." + c.field +
                          " to name it by";
                return false;
            }
            value = {{"ref", *id}};
        }
        Located at = locate(doc_, splitObjectPath(c.objectPath));
        // For a placement named Level, the path Level/Door goes to overrides["Door"], while Level
        // alone goes to the placement's own components.
        if (at.placed) {
            setField(at.rest.empty() ? (*at.entry)["components"] : (*at.entry)["overrides"][at.rest]["components"], c,
                     value);
            return true;
        }
        if (at.entry) {
            // operator[] adds a null entry when the key is missing, but the error returned below
            // then keeps doc_ from being saved.
            Json& components = (*at.entry)["components"];
            if (components.is_array())
                for (Json& component : components)
                    if (component.value("type", "") == c.component) {
                        component["fields"][c.field] = value;
                        return true;
                    }
            problem = "\"" + c.objectPath + "\" has no " + c.component + " component in the file";
            return false;
        }
        // Only a path whose first name is unknown here can be inherited; a partly matched one is
        // an error.
        if (at.depth == 0 && doc_.contains("inherits")) {
            setField(doc_["overrides"][c.objectPath]["components"], c, value);
            return true;
        }
        problem = "the file has no object \"" + c.objectPath + "\"";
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
        // Some changes may already be in doc_ by now; leaving here keeps them off the disk.
        if (!errors.empty()) return errors;
        // A link keeps pointing at the scene: its target gets the new text.
        std::error_code ec;
        std::filesystem::path target = std::filesystem::canonical(file_, ec);
        if (ec) target = file_;
        StoreFile::SaveResult saved =
            StoreFile(target.parent_path(), target.filename().string()).save(doc_.dump(2) + "\n");
        if (!saved.ok)
            errors.push_back(file_.string() + ": cannot write the file: " + saved.step + ": " + saved.reason);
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
