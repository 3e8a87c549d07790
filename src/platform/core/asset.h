#pragma once
// Assets: sounds, sprites, textures, materials, templates, animation controllers. They
// live in the engine's asset table, named by AssetId. The shared library's assets stay
// for the whole run; a scene's own assets go with the scene.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/signal.h"

namespace truant {

class AssetBase {
public:
    virtual ~AssetBase() = default;
    virtual const char* kind() const = 0;
    const std::string& name() const { return name_; }
    AssetId id() const { return id_; }

private:
    friend class AssetLibrary;
    std::string name_;
    AssetId id_;
    bool private_ = false;
};

class AssetLibrary {
public:
    explicit AssetLibrary(uint32_t engine = 0) : table_(engine) {}  // `engine` tags the ids
    // A shared asset, kept for the whole run; replaces one of the same name.
    AssetId addShared(const std::string& name, std::unique_ptr<AssetBase> asset);
    // An asset not yet visible by name: a scene being built holds these until it
    // becomes active (see setSceneAssets).
    AssetId addUnnamed(std::string name, std::unique_ptr<AssetBase> asset);
    // An asset no name finds: another file's own asset that a template copied from that
    // file uses. It goes with the scene (or stays with the library) like the others, but
    // neither setSceneAssets nor makeShared gives it a name, so it shadows nothing.
    AssetId addPrivate(std::string name, std::unique_ptr<AssetBase> asset);
    // The active scene's own assets, found by name before the shared ones. The
    // previous scene's own assets are removed.
    void setSceneAssets(std::vector<AssetId> ids);
    void remove(AssetId id);
    // Makes an asset added with addUnnamed shared under its name, replacing one of the
    // same name (the library is built unnamed first, so a failed load adds nothing).
    void makeShared(AssetId id);

    AssetBase* get(AssetId id) const;
    AssetId find(const std::string& name) const;  // scene first, then shared
    AssetId findShared(const std::string& name) const;
    template <class T>
    T* findAs(const std::string& name) const {
        return dynamic_cast<T*>(get(find(name)));
    }
    void clear();

    // The folder that asset files are named relative to (the game's assets folder);
    // empty when there is none, as for a scene given alone.
    void setFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
    const std::filesystem::path& folder() const { return folder_; }

    // Raised before an asset is removed (a template removes its prototype objects).
    Signal<AssetBase&> onRemove{"asset removal handler"};
    // The scene builder's listener that removes templates' prototype objects, connected
    // once per library.
    ScopedConnection prototypeCleanup;

private:
    SlotTable<std::unique_ptr<AssetBase>, AssetTag> table_;
    std::unordered_map<std::string, AssetId> shared_;
    std::unordered_map<std::string, AssetId> scene_;
    std::vector<AssetId> sceneIds_;
    std::vector<AssetId> sharedPrivate_;  // the library's private assets
    std::filesystem::path folder_;
};

}  // namespace truant
