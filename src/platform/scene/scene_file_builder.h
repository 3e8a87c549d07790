#pragma once
// Builds what one scene file (or the shared library) describes, detached from the live
// scene, a slice at a time: parse, assets, objects and components, then field values.
// Used by the scene job, the library loader and check().
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/registry.h"
#include "platform/scene/json_doc.h"
#include "platform/scene/view_table.h"

namespace truant {

class Engine;
class GameObject;
class TemplateAsset;

namespace scenefiles {

class KeyTable;

// The deepest JSON nesting a file may have. Deeper files are refused before parsing, so
// nothing downstream recurses without bound.
inline constexpr int kMaxNesting = 256;
// Larger scene files are refused (the game's largest is a few hundred KiB).
inline constexpr size_t kMaxSceneFileBytes = 64u << 20;
// A file with more problems than this reports this many and stops looking.
inline constexpr size_t kMaxErrors = 100;

// Parses JSON text; on failure adds one error naming the file, the line and the column.
std::unique_ptr<JsonDoc> parseDoc(std::string text, const std::string& file, std::vector<std::string>& errors);
// Reads and parses a file; an unreadable file is one error.
std::unique_ptr<JsonDoc> readDoc(const std::filesystem::path& file, std::vector<std::string>& errors);

// Removes a template's prototype objects when its asset is removed; connected once per
// engine.
void ensureTemplateCleanup(Engine& engine);

class FileBuilder {
public:
    enum class Mode { Scene, Library };
    FileBuilder(std::filesystem::path file, Mode mode);
    // Builds from text in memory; `file` names it in errors.
    FileBuilder(std::string file, std::string text, Mode mode);
    // Builds from a parsed document.
    FileBuilder(std::string file, std::unique_ptr<JsonDoc> document, Mode mode);
    FileBuilder(const FileBuilder&) = delete;
    FileBuilder& operator=(const FileBuilder&) = delete;

    // One slice of work; true once everything is built or the file has failed.
    bool step(Engine& engine);
    void buildAll(Engine& engine) {
        while (!step(engine)) {
        }
    }
    bool done() const { return stage_ == Stage::Done; }
    float progress() const;
    const std::vector<std::string>& errors() const { return ctx_.errors; }
    // With collectWarnings, what the component types warn about once the file is built
    // ("FILE: PATH: message"); they do not make the file fail.
    const std::vector<std::string>& warnings() const { return warnings_; }
    bool failed() const { return !ctx_.errors.empty(); }
    const std::string& sceneName() const { return sceneName_; }

    const std::vector<ObjectId>& roots() const { return roots_; }
    std::vector<ObjectId> takeRoots() { return std::exchange(roots_, {}); }
    std::vector<AssetId> takeAssets() { return std::exchange(assets_, {}); }
    // Removes everything built so far (objects, template prototypes, assets).
    void discard(Engine& engine);

    // Slice sizes: objects created per step, components whose fields are read per step.
    size_t objectsPerStep = 400;
    size_t componentsPerStep = 800;
    // Checking a file also wants every asset file it names to be in the assets folder.
    bool requireFiles = false;
    // Checking a file also asks each component type what it warns about.
    bool collectWarnings = false;

private:
    enum class Stage { Parse, Assets, Objects, Fields, Done };
    // How many entries ahead of the one being built their document nodes are asked for, and
    // how much of them: an object with its components, a component's field values.
    static constexpr size_t kLookAhead = 4;
    static constexpr size_t kObjectBytesAhead = 1536, kFieldBytesAhead = 512;

    // Error paths are worked out from these values only when there is an error.
    struct PendingObject {
        JsonValue entry;
        ObjectId parent;
        int scope;              // 0 for the scene, 1.. for each template
        AssetId templateAsset;  // set on a template's root
    };
    struct PendingComponent {
        ComponentId id;
        const TypeInfo* type;
        JsonValue fields;   // may be empty
        JsonValue enabled;  // may be empty
        JsonValue at;       // the component's entry (or an object's key for it, "rect")
        int scope;
    };
    struct IdEntry {
        ObjectId object;
        int scope;
        JsonValue at;  // the object that has the id
    };
    struct PendingAsset {
        AssetId asset;
        const AssetKindInfo* kind;
        JsonValue entry;
    };

    void parse();
    // Where errors of an expanded document point: where each value was written.
    void locateInSources();
    void readTop();
    // scene_file_assets.cpp
    void createAssets(Engine& engine);
    // `file` is set for another file's asset that a template copied from it uses.
    void createAsset(Engine& engine, std::string name, JsonValue entry, const JsonDoc* file = nullptr);
    AssetId assetNamed(JsonValue name) const;
    void checkAssetFile(Engine& engine, JsonValue at, const std::string& file);
    // scene_file_objects.cpp
    void createObjects(Engine& engine);
    void createObject(Engine& engine, const PendingObject& p);
    void readObjectKeys(GameObject& o, JsonValue entry, const std::vector<JsonValue>& members, const PendingObject& p);
    void addComponent(Engine& engine, GameObject& object, const TypeInfo& type, JsonValue at, JsonValue fields,
                      JsonValue enabled, int scope);
    void addComponentEntry(Engine& engine, GameObject& object, JsonValue entry, int scope);
    // scene_file_fields.cpp
    void readFields(Engine& engine);
    void readComponent(Engine& engine, const PendingComponent& p);
    void readAssetFields(const PendingAsset& p, AssetBase& asset);
    // Reads each member of `values` into the field of that name; `other` lists the keys
    // that are not fields (an asset's "kind"), for the closest-name hint.
    void readFieldValues(void* self, const std::vector<FieldInfo>& fields, JsonValue values,
                         const std::vector<std::string>& other, const std::string& owner);
    void collectComponentWarnings(Engine& engine);
    bool tooManyErrors();
    void error(const std::string& path, const std::string& message) { ctx_.error(path, message); }
    void error(JsonValue at, const std::string& message) { ctx_.error(at, message); }
    void error(JsonValue at, std::string_view key, const std::string& message) { ctx_.error(at, key, message); }
    std::string where(const std::string& path) const {
        return ctx_.locate ? ctx_.locate(path) : ctx_.file + ": " + path;
    }
    // Unknown keys of a JSON object, each an error with the closest allowed key.
    bool checkKeys(JsonValue j, const std::vector<std::string>& allowed, const char* what);
    // The members of `j` by their place in `keys` (empty where absent), in one pass; an
    // unknown key is an error, as with checkKeys.
    void readMembers(JsonValue j, const KeyTable& keys, const char* what, std::vector<JsonValue>& out);
    // The error for a key `what` may not have, with the closest of `allowed`.
    void unknownKey(JsonValue member, const char* what, const std::vector<std::string>& allowed);
    size_t countObjects(JsonValue objects) const;

    std::filesystem::path filePath_;
    std::optional<std::string> text_;
    std::unique_ptr<JsonDoc> givenDoc_;
    std::shared_ptr<const JsonDoc> doc_;  // may be shared with later loads of the file: never changed
    Mode mode_;
    Stage stage_ = Stage::Parse;
    Engine* engine_ = nullptr;
    ReadContext ctx_;
    std::string sceneName_;

    std::unordered_map<std::string, AssetId> localAssets_;
    // Other files whose templates the scene places, and their assets it uses (by file and name).
    std::set<const JsonDoc*> templateFiles_;
    std::map<std::pair<const JsonDoc*, std::string>, AssetId, std::less<>> fileAssets_;
    bool expanded_ = false;
    std::vector<AssetId> assets_;
    std::vector<AssetId> templates_;
    std::vector<PendingAsset> assetFields_;
    std::vector<PendingObject> objects_;
    size_t nextObject_ = 0;
    size_t totalObjects_ = 0;
    std::vector<PendingComponent> components_;
    std::vector<JsonValue> objectMembers_, componentMembers_;  // reused for each entry
    size_t nextComponent_ = 0;
    ViewTable<IdEntry> ids_;  // views into doc_, cleared with it
    int currentScope_ = 0;
    int scopeCount_ = 0;
    std::vector<ObjectId> roots_;
    struct WarnedComponent {
        ComponentId id;
        const TypeInfo* type;
        JsonValue at;
    };
    std::vector<WarnedComponent> toWarn_;
    std::vector<std::string> warnings_;
};

}  // namespace scenefiles
}  // namespace truant
