#pragma once
// The persistent key-value settings store: one JSON file in the player's data folder, kept
// in memory and written whole when it changed (settings_file.h says how a write stays
// whole). Frames never wait for the disk: the end of a frame hands what changed to a
// writer thread, which writes the newest store it was given. A file that is not a store is
// set aside, never overwritten; a file that cannot be read is left alone and the store is
// read-only for the run.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <variant>
#include <vector>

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

    Settings();   // in memory until open()
    ~Settings();  // waits for the writes under way; what was never handed over is not written
    // Moving waits for the other store's writes first.
    Settings(Settings&& other) noexcept;
    Settings& operator=(Settings&& other) noexcept;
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

    // Writes the store now if it changed, and waits until it is on disk. Returns false
    // when it could not; the changes stay in memory and the old file is still whole. Each
    // kind of failure is logged once, with the system's reason, until a save works again.
    bool save();
    // At the end of a frame: hands the store to the writer if it changed, but after a
    // failed save only once the retry is due; takes in the outcome of finished writes.
    void saveIfDue();
    // Waits until everything handed to the writer is written (or failed). True when the
    // store on disk is the one in memory.
    bool waitForWrites();
    // Changes not known to be on disk yet.
    bool dirty() const { return confirmed_ != version_; }
    // Why nothing is written this run (the file could not be read, or could not be set
    // aside); empty when saves go ahead.
    const std::string& readOnlyReason() const { return readOnly_; }

    // Test seams: between writing the temporary file and the rename (throwing simulates a
    // crash there); the system calls of the file layer; the clock of the retries (seconds).
    // The first two run on the writer's thread: change them only while no write is under
    // way (systemCalls() waits for that).
    std::function<void()> beforeRename;
    StoreSystemCalls& systemCalls() {
        waitForWrites();
        return calls_;
    }
    std::function<double()> clock;

    // The folder the game uses when none is given: $TRUANT_DATA_DIR, else
    // $XDG_DATA_HOME/truant, else ~/.local/share/truant.
    static std::filesystem::path defaultFolder();

private:
    using Values = std::map<std::string, Value>;
    struct Writer;

    StoreFile storeFile() const;
    bool read(const std::string& text);
    double now() const;
    void set(const std::string& key, Value v);
    void changed(const std::string& key);
    void handOver();
    void awaitWriter();  // until the writer finished everything handed over
    // Takes in the outcome of the last finished write; a write that threw rethrows here
    // when `rethrow`, else it counts as a failed save.
    void collect(bool rethrow);
    void failed(const std::string& failure);
    void stopWriter();

    Values values_;
    std::filesystem::path file_;
    std::string readOnly_;
    StoreSystemCalls calls_ = StoreSystemCalls::system();
    std::set<std::string> reported_;  // failures logged since the last save that worked
    double retryDelay_ = 0;
    double retryAt_ = 0;

    // Every change counts up `version_`; `confirmed_` is the newest version known on disk.
    uint64_t version_ = 0;
    uint64_t confirmed_ = 0;
    uint64_t handedVersion_ = 0;  // the version last handed to the writer
    // The keys changed since the last hand-over; when `everything_`, the whole store goes.
    std::vector<std::string> changedKeys_;
    bool everything_ = true;
    uint64_t handedWrites_ = 0;     // hand-overs so far
    uint64_t collectedWrites_ = 0;  // hand-overs whose outcome was taken in
    std::unique_ptr<Writer> writer_;
};

}  // namespace truant
