/*
 * Owns assets in one id table, with separate name maps for the scene and the shared library. New
 * assets enter through addUnnamed, and a name is attached by addShared, setSceneAssets or
 * makeShared. Removal erases the table slot but not the name, so lookups confirm an id with get
 * before answering.
 */
#include "platform/core/asset.h"

namespace truant {

AssetId AssetLibrary::addShared(const std::string& name, std::unique_ptr<AssetBase> asset) {
    if (auto it = shared_.find(name); it != shared_.end()) remove(it->second);
    AssetId id = addUnnamed(name, std::move(asset));
    shared_[name] = id;
    return id;
}

AssetId AssetLibrary::addUnnamed(std::string name, std::unique_ptr<AssetBase> asset) {
    asset->name_ = std::move(name);
    // Taken before the move empties the pointer; the id exists only after the insert.
    AssetBase* raw = asset.get();
    AssetId id = table_.insert(std::move(asset));
    raw->id_ = id;
    return id;
}

AssetId AssetLibrary::addPrivate(std::string name, std::unique_ptr<AssetBase> asset) {
    asset->private_ = true;
    return addUnnamed(std::move(name), std::move(asset));
}

void AssetLibrary::setSceneAssets(std::vector<AssetId> ids) {
    // The old list goes first, so an id in both lists would not survive the switch.
    for (AssetId old : sceneIds_) remove(old);
    scene_.clear();
    sceneIds_ = std::move(ids);
    for (AssetId id : sceneIds_)
        if (AssetBase* a = get(id); a && !a->private_) scene_[a->name()] = id;
}

void AssetLibrary::remove(AssetId id) {
    auto* slot = table_.get(id);
    if (!slot) return;
    // Listeners run while the asset is still in the table and can be read.
    onRemove.raise(**slot);
    table_.erase(id);
}

AssetBase* AssetLibrary::get(AssetId id) const {
    auto* slot = table_.get(id);
    return slot ? slot->get() : nullptr;
}

AssetId AssetLibrary::find(const std::string& name) const {
    if (auto it = scene_.find(name); it != scene_.end() && get(it->second)) return it->second;
    if (auto it = shared_.find(name); it != shared_.end() && get(it->second)) return it->second;
    return {};
}

void AssetLibrary::makeShared(AssetId id) {
    AssetBase* a = get(id);
    if (!a) return;
    if (a->private_) {
        // No name leads to it, so this list is how clear() finds it.
        sharedPrivate_.push_back(id);
        return;
    }
    // The id comparison keeps a second call for the same asset from removing it.
    if (auto it = shared_.find(a->name()); it != shared_.end() && it->second != id) remove(it->second);
    shared_[a->name()] = id;
}

AssetId AssetLibrary::findShared(const std::string& name) const {
    if (auto it = shared_.find(name); it != shared_.end() && get(it->second)) return it->second;
    return {};
}

void AssetLibrary::clear() {
    setSceneAssets({});
    for (auto& [n, id] : shared_) remove(id);
    shared_.clear();
    for (AssetId id : sharedPrivate_) remove(id);
    sharedPrivate_.clear();
}

}  // namespace truant
