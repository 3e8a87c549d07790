#pragma once
// Placements: an object of a scene file that stands for a copy of a template, with
// overrides (docs/scene-format.md, "Placing templates"). They are expanded on the parsed
// document before any object is built, so the builder sees plain objects; every value of
// the expanded document remembers where it was written, and errors name that place.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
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

// Whether the document places a template anywhere.
bool hasPlacements(const JsonDoc& doc);

// The document with every placement replaced by the objects it stands for. Problems
// ("FILE: PATH: message", PATH where the placement or override is written) are added
// to `errors`; what could be expanded still is, so the builder reports its own problems.
std::unique_ptr<JsonDoc> expandPlacements(std::unique_ptr<JsonDoc> doc, const PlacementContext& context,
                                          std::vector<std::string>& errors, ExpandedAssets* assets = nullptr);

// Adds placements, overrides and inheriting scenes to the scene files' JSON Schema: an
// object entry becomes a plain object or a placement.
void addPlacementSchema(nlohmann::json& defs, nlohmann::json& sceneProperties);

// "FILE: PATH" of the place in the files where the value at `path` of an expanded
// document was written (`file` names the document itself).
std::string placeOf(const JsonDoc& doc, const std::string& file, const std::string& path);

}  // namespace scenefiles
}  // namespace truant
