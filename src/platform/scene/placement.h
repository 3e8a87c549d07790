#pragma once
// Placements: an object of a scene file that stands for a copy of a template, with
// overrides (docs/scene-format.md, "Placing templates"). They are expanded on the parsed
// document before any object is built, so the builder sees plain objects; every value of
// the expanded document remembers where it was written, and errors name that place.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/json_doc.h"

namespace truant {

class Engine;

namespace scenefiles {

struct PlacementContext {
    std::string file;              // names the document in errors
    std::filesystem::path path;    // where it is on disk (empty for text in memory)
    std::filesystem::path assets;  // the assets folder "from" files are named in (empty: the file's own folder)
    Engine* engine = nullptr;      // its shared assets hold the library's templates
    bool library = false;          // a library keeps every template as an asset
};

// Where the asset names of an expanded document are looked up. A name written in the scene
// (or a scene it inherits) names the scene's assets, then the library's. A name inside a
// copy of another file's template names that file's own assets, then the library's: the
// expansion writes the assets of those files that the copies use under
// kTemplateFileAssetsKey, each copied from its file (its origin says which).
inline constexpr char kTemplateFileAssetsKey[] = "@template file assets";
struct ExpandedAssets {
    std::set<const JsonDoc*> templateFiles;  // the files other than the scene values were copied from
};

// What tells a file on disk from a later change of it.
struct FileTimeAndSize {
    std::filesystem::file_time_type time;
    uintmax_t size = 0;
    bool operator==(const FileTimeAndSize&) const = default;
};
// The file's time and size as they are now; none when either cannot be read.
std::optional<FileTimeAndSize> stampOf(const std::filesystem::path& path);

// Everything outside its document that an expansion looked at. Expanding the same document
// again, with the same context, comes out the same while all of it is as it was.
struct ExpansionInputs {
    struct FileStamp {
        std::filesystem::path path;
        FileTimeAndSize stamp;
    };
    struct SameFile {
        std::filesystem::path a, b;
        bool same = false;
    };
    std::vector<FileStamp> files;                                                   // every file read
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> resolved;  // a path and where it led
    std::vector<SameFile> sameFiles;
    std::vector<std::pair<std::string, std::filesystem::path>> sharedTemplates;  // a name and its file ("": none)
    // False when something was read that cannot be told apart from a later change: a file
    // that could not be stamped, or one written too recently for its time to tell.
    bool trustworthy = true;

    // `stamp`: the file's, taken before it was read.
    void addFile(const std::filesystem::path& path, const std::optional<FileTimeAndSize>& stamp);
    void addResolved(const std::filesystem::path& path, const std::filesystem::path& result);
    void addSameFile(const std::filesystem::path& a, const std::filesystem::path& b, bool same);
    void addSharedTemplate(const std::string& name, const std::filesystem::path& file);
    // Whether every input is still as recorded, the shared templates as `engine` holds them.
    bool unchanged(Engine* engine) const;
};

// Whether the document places a template anywhere.
bool hasPlacements(const JsonDoc& doc);

// The document with every placement replaced by the objects it stands for. Problems
// ("FILE: PATH: message", PATH where the placement or override is written) are added
// to `errors`; what could be expanded still is, so the builder reports its own problems.
// `inputs`, if given, receives what the expansion looked at besides the document.
std::unique_ptr<JsonDoc> expandPlacements(std::unique_ptr<JsonDoc> doc, const PlacementContext& context,
                                          std::vector<std::string>& errors, ExpandedAssets* assets = nullptr,
                                          ExpansionInputs* inputs = nullptr);

// Adds placements, overrides and inheriting scenes to the scene files' JSON Schema: an
// object entry becomes a plain object or a placement.
void addPlacementSchema(nlohmann::json& defs, nlohmann::json& sceneProperties);

// "FILE: PATH" of the place in the files where the value at `path` of an expanded
// document was written (`file` names the document itself).
std::string placeOf(const JsonDoc& doc, const std::string& file, const std::string& path);

}  // namespace scenefiles
}  // namespace truant
