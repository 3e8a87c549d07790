#pragma once
// Files the window reads for the scene's assets (images, meshes, sounds, fonts), and the
// one error line a broken one gets. A broken file is drawn as a magenta placeholder or
// played as silence; the game goes on.
#include <filesystem>
#include <set>
#include <string>

namespace truant {
class GameObject;
}

namespace truant::window {

class AssetFiles {
public:
    explicit AssetFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // A file named by an asset, relative to the assets folder.
    std::filesystem::path resolve(const std::string& file) const { return folder_ / file; }
    const std::filesystem::path& folder() const { return folder_; }

    // Logs, once per file, "cannot <what> "FILE" for "OBJECT": REASON; <fallback>".
    void broken(const std::string& what, const std::string& file, const GameObject* user, const std::string& reason,
                const std::string& fallback);

private:
    std::filesystem::path folder_;
    std::set<std::string> reported_;
};

}  // namespace truant::window
