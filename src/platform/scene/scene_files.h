#pragma once
// Scene files (docs/scene-format.md): loading, checking, the build's scene list, the
// shared asset library and the JSON Schema generated from the type registry.
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/scene/scene_manager.h"

namespace truant {

class Engine;

namespace scenefiles {

// Loads assets/library.json (if the folder has one) into the engine's shared assets.
// Returns the errors, one per problem; nothing is added when there are any.
std::vector<std::string> loadLibrary(Engine& engine, const std::filesystem::path& file);

// Reads a build list ({"scenes": [{"name", "file"}]}), registers every scene with the
// engine's scene manager (files relative to the list's folder) and sets the build order.
std::vector<std::string> loadBuildList(Engine& engine, const std::filesystem::path& file);

// Registers one scene file under the name it declares, replacing an entry of that name.
// `name` receives the declared name. Errors if the file cannot be read or has no name.
std::vector<std::string> registerSceneFile(Engine& engine, const std::filesystem::path& file, std::string* name);

// A build job for a scene file: parses, creates and resolves a slice per step.
std::unique_ptr<SceneBuildJob> makeFileJob(const std::filesystem::path& file);

// The same for a scene given as text; `file` names it in errors (tests, the fuzzer).
std::unique_ptr<SceneBuildJob> makeTextJob(std::string file, std::string text);

// Validates files (scenes, build lists and the scenes they name, the library) without
// changing the running game. Scenes are checked against the engine's shared assets.
// Returns the errors; `warnings`, if given, receives what the scenes' component types
// warn about (settings that cannot work at run time).
std::vector<std::string> check(Engine& engine, const std::filesystem::path& file,
                               std::vector<std::string>* warnings = nullptr);

// A check of a whole scene file that has been built without joining the game, for
// `truant check`'s warnings: `roots` are its root objects (detached: no component has
// run). Each problem is one line added to `warnings`, naming `file`. Other parts of the
// engine add theirs once, at start-up.
using BuiltSceneCheck = std::function<void(Engine& engine, const std::string& file, const std::vector<ObjectId>& roots,
                                           std::vector<std::string>& warnings)>;
bool addBuiltSceneCheck(BuiltSceneCheck check);

// The JSON Schema of scene files, from every registered component type and its fields.
nlohmann::json schema();

}  // namespace scenefiles
}  // namespace truant
