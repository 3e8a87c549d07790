#pragma once
// Writes changed field values back into a scene file as overrides: a change of an object
// that comes from a placement goes into that placement (the outermost one the file
// writes), a change of an object the file writes out goes into the object itself, and a
// change of an inherited object into the scene's own overrides. The in-window
// inspector's "Save as variant" uses it.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace truant {

class Engine;

namespace scenefiles {

struct FieldChange {
    std::string objectPath;  // in the loaded scene, as findByPath takes it: "Level 2/LevelManager"
    std::string component;   // the component's type; its first component of that type
    std::string field;
    nlohmann::json value;  // as a scene file writes it ({"ref": "id"} for a reference)
    // A reference to the object at this path of the loaded scene: written as {"ref": ID}
    // with the id the file gives that object (`value` is then not used).
    std::optional<std::string> referencePath = std::nullopt;
};

// Rewrites `file` with the changes; returns one error per change it cannot place (the file
// is then left as it was). `engine`'s shared assets give the names of library templates.
// The new text replaces the file whole (written aside, flushed, renamed over it), so a
// crash or a full disk never leaves a torn scene.
std::vector<std::string> saveAsVariant(Engine& engine, const std::filesystem::path& file,
                                       const std::vector<FieldChange>& changes);

}  // namespace scenefiles
}  // namespace truant
