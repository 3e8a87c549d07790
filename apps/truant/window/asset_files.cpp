/*
 * Reports files that cannot be used, one error for each pairing of action and file, however many
 * objects or frames run into it.
 */
#include "truant/window/asset_files.h"

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace truant::window {

void AssetFiles::broken(const std::string& what, const std::string& file, const GameObject* user,
                        const std::string& reason, const std::string& fallback) {
    // The object is not part of the key, so only the first user is named.
    if (!reported_.insert(what + "\n" + file).second) return;
    std::string object = user ? " for \"" + user->path() + "\"" : "";
    Log::error("cannot " + what + " \"" + file + "\"" + object + ": " + reason + "; " + fallback);
}

}  // namespace truant::window
