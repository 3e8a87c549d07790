#pragma once
// The persistent key-value settings store: one JSON file in the player's data folder.
// Writes are atomic (temporary file, flush to disk, rename), so a crash leaves either
// the old or the new store. A file that cannot be read is set aside, never overwritten.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace truant {

class Settings {
public:
    using Value = std::variant<long long, double, std::string>;

    Settings() = default;  // in memory until open()
    // Opens (or starts) the store in `folder`; the file is folder/settings.json.
    void open(const std::filesystem::path& folder);
    const std::filesystem::path& file() const { return file_; }

    bool hasKey(const std::string& key) const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    void deleteKey(const std::string& key);
    void deleteAll();

    // Writes the store if it changed. Returns false (and logs) when the write failed;
    // the old file is then still whole.
    bool save();
    bool dirty() const { return dirty_; }

    // Test seam: runs between writing the temporary file and the rename; throwing
    // from it simulates a crash at that moment.
    std::function<void()> beforeRename;

    // The folder the game uses when none is given: $TRUANT_DATA_DIR, else
    // $XDG_DATA_HOME/truant, else ~/.local/share/truant.
    static std::filesystem::path defaultFolder();

private:
    void set(const std::string& key, Value v);
    std::map<std::string, Value> values_;
    std::filesystem::path file_;
    bool dirty_ = false;
    bool readOnly_ = false;  // an unreadable file was found and could not be set aside
};

}  // namespace truant
