#pragma once
// Setting up the game the way the program starts it: the assets folder, the shared asset
// library, the build's scene list and the settings folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace truant {
class Engine;
}

namespace truant::app {

// The folder the running program is in; empty when the system cannot say.
std::filesystem::path programFolder();

// The assets folder: the one given, else $TRUANT_ASSETS, else assets/ beside the program,
// else share/truant/assets under the folder above it (an installed program). Empty when
// none of them exists.
std::filesystem::path findAssetsDir(const std::optional<std::filesystem::path>& given);

// Loads assets/library.json and assets/build.json when the folder has them. Returns the
// errors, each naming its file.
std::vector<std::string> prepareGame(Engine& engine, const std::filesystem::path& assetsDir);

// A new empty folder under the system's temporary folder, for a fresh settings store.
std::filesystem::path makeTemporaryFolder(const std::string& prefix);

}  // namespace truant::app
