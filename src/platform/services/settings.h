#pragma once
// The persistent key-value settings store: one JSON file in the player's data folder, kept
// in memory and written whole when it changed (settings_file.h says how a write stays
// whole). A file that is not a store is set aside, never overwritten; a file that cannot
// be read is left alone and the store is read-only for the run.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <variant>

#include "platform/services/settings_file.h"

namespace truant {

class Settings {
public:
    // A value the store has no reader for (a boolean, null, an object, an array, an integer
    // beyond the signed 64-bit range) is kept as it was and written back unchanged.
    struct Kept {
        std::shared_ptr<const nlohmann::json> json;  // never null
        bool operator==(const Kept& other) const;
    };
    using Value = std::variant<long long, double, std::string, Kept>;

    // The first retry of a failed save waits this long, each further one twice as long, up to the last.
    static constexpr double kFirstRetrySeconds = 1.0;
    static constexpr double kLongestRetrySeconds = 30.0;

    Settings() = default;  // in memory until open()
    // Opens (or starts) the store in `folder`, creating the folder if needed; the file is
    // folder/settings.json. Returns "" when the folder can hold the store, otherwise why
    // not ("cannot use the data folder <folder>: <reason>"), which is also logged.
    std::string open(const std::filesystem::path& folder);
    // The same check of a folder, without opening a store there.
    static std::string checkFolder(const std::filesystem::path& folder);
    const std::filesystem::path& file() const { return file_; }

    bool hasKey(const std::string& key) const;
    // An integer, or a float with no fraction, that fits; else `fallback`.
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    void deleteKey(const std::string& key);
    void deleteAll();
    // Every key with its value, in key order (the window's inspector lists them).
    const std::map<std::string, Value>& values() const { return values_; }
    // A value as the store's file writes it: an integer, a float (or {"float": "inf"}), a
    // string, or anything else, kept as it is.
    void setJson(const std::string& key, const nlohmann::json& value);
    // The value as the store's file writes it.
    static nlohmann::json toJson(const Value& value);

    // Writes the store now if it changed. Returns false when it could not; the changes
    // stay in memory and the old file is still whole. Each kind of failure is logged
    // once, with the system's reason, until a save works again.
    bool save();
    // At the end of a frame: saves if the store changed, but after a failed save only
    // once the retry is due.
    void saveIfDue();
    bool dirty() const { return dirty_; }
    // Why nothing is written this run (the file could not be read, or could not be set
    // aside); empty when saves go ahead.
    const std::string& readOnlyReason() const { return readOnly_; }

    // Test seams: between writing the temporary file and the rename (throwing simulates a
    // crash there); the system calls of the file layer; the clock of the retries (seconds).
    std::function<void()> beforeRename;
    StoreSystemCalls& systemCalls() { return calls_; }
    std::function<double()> clock;

    // The folder the game uses when none is given: $TRUANT_DATA_DIR, else
    // $XDG_DATA_HOME/truant, else ~/.local/share/truant.
    static std::filesystem::path defaultFolder();

private:
    StoreFile storeFile() const;
    bool read(const std::string& text);
    std::string text() const;
    double now() const;
    void set(const std::string& key, Value v);

    std::map<std::string, Value> values_;
    std::filesystem::path file_;
    bool dirty_ = false;
    std::string readOnly_;
    StoreSystemCalls calls_ = StoreSystemCalls::system();
    std::set<std::string> reported_;  // failures logged since the last save that worked
    double retryDelay_ = 0;
    double retryAt_ = 0;
};

}  // namespace truant
