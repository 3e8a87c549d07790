/*
 * Finds the assets folder, loads what the game needs from it into an engine, and makes temporary
 * folders. An empty path from findAssetsDir means no folder was found, and prepareGame accepts it
 * and loads nothing.
 */
#include "truant/game.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "platform/engine/engine.h"
#include "platform/scene/scene_files.h"

namespace truant::app {

namespace fs = std::filesystem;

fs::path programFolder() {
    std::error_code ec;
    // This link is how Linux names the running executable.
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : program.parent_path();
}

fs::path findAssetsDir(const std::optional<fs::path>& given) {
    std::error_code ec;
    // An explicit choice is final: if --assets or TRUANT_ASSETS names no folder the result is
    // empty, with no fall back to the places below.
    if (given) return fs::is_directory(*given, ec) ? *given : fs::path();
    if (const char* env = std::getenv("TRUANT_ASSETS"); env && *env)
        return fs::is_directory(env, ec) ? fs::path(env) : fs::path();
    fs::path here = programFolder();
    if (here.empty()) return {};
    // Beside the program (a build folder, an unpacked copy), else under its install prefix.
    for (const fs::path& candidate : {here / "assets", here.parent_path() / "share" / "truant" / "assets"})
        if (fs::is_directory(candidate, ec)) return candidate;
    return {};
}

std::vector<std::string> prepareGame(Engine& engine, const fs::path& assetsDir) {
    std::vector<std::string> errors;
    if (assetsDir.empty()) return errors;
    engine.assets().setFolder(assetsDir);
    std::error_code ec;
    fs::path library = assetsDir / "library.json";
    if (fs::exists(library, ec)) errors = scenefiles::loadLibrary(engine, library);
    fs::path build = assetsDir / "build.json";
    if (fs::exists(build, ec)) {
        // Runs even when the library had errors, so one start reports the problems of both files.
        auto more = scenefiles::loadBuildList(engine, build);
        errors.insert(errors.end(), more.begin(), more.end());
    }
    return errors;
}

fs::path makeTemporaryFolder(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code ec;
    for (;;) {
        fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(stamp) + "-" + std::to_string(counter++));
        // create_directories returns false without an error when the folder already exists; the
        // loop then tries the next counter value. The process id keeps parallel workers apart.
        // Removing the folder is left to the caller.
        if (fs::create_directories(dir, ec)) return dir;
        if (ec) throw fs::filesystem_error("cannot make a temporary folder", dir, ec);
    }
}

}  // namespace truant::app
