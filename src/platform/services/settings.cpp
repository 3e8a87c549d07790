#include "platform/services/settings.h"

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <utility>

#include "platform/core/log.h"

namespace truant {

namespace fs = std::filesystem;
using json = nlohmann::json;

fs::path Settings::defaultFolder() {
    if (const char* d = std::getenv("TRUANT_DATA_DIR"); d && *d) return fs::path(d);
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "truant";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "truant";
    return fs::path(".truant");
}

namespace {

// JSON has no infinities or NaN: such a float is stored as {"float": "inf"}, {"float":
// "-inf"} or {"float": "nan"}, and read back from exactly that.
constexpr const char* kFloatTag = "float";

json floatToJson(double d) {
    if (std::isfinite(d)) return d;
    return json{{kFloatTag, std::isnan(d) ? "nan" : d > 0 ? "inf" : "-inf"}};
}

std::optional<double> nonFiniteFloat(const json& v) {
    if (!v.is_object() || v.size() != 1 || !v.contains(kFloatTag) || !v[kFloatTag].is_string()) return std::nullopt;
    const std::string& name = v[kFloatTag].get_ref<const std::string&>();
    if (name == "inf") return INFINITY;
    if (name == "-inf") return -INFINITY;
    if (name == "nan") return NAN;
    return std::nullopt;
}

Settings::Value fromJson(const json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<long long>(u);
        return Settings::Kept{std::make_shared<const json>(v)};
    }
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) return v.get<double>();
    if (v.is_string()) return v.get<std::string>();
    if (auto f = nonFiniteFloat(v)) return *f;
    return Settings::Kept{std::make_shared<const json>(v)};
}

json toJson(const Settings::Value& v) {
    if (auto* i = std::get_if<long long>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return floatToJson(*d);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return *std::get<Settings::Kept>(v).json;
}

// NaN is the same value as NaN here, and 0 another than -0, as they read back.
bool sameValue(const Settings::Value& a, const Settings::Value& b) {
    auto* x = std::get_if<double>(&a);
    auto* y = std::get_if<double>(&b);
    if (x && y) {
        if (std::isnan(*x) || std::isnan(*y)) return std::isnan(*x) && std::isnan(*y);
        return *x == *y && std::signbit(*x) == std::signbit(*y);
    }
    return a == b;
}

std::string storeText(const std::map<std::string, Settings::Value>& values) {
    json doc = json::object();
    for (const auto& entry : values) doc[entry.first] = toJson(entry.second);
    // A string that is not UTF-8 is written with replacement characters rather than
    // failing the whole save.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Beyond this many keys changed in one frame, the whole store is handed over instead.
constexpr size_t kMostKeysTracked = 32;

}  // namespace

// The writer thread. It keeps its own copy of the store, brought up to date by the changes
// each hand-over brings, and writes that copy whole. Hand-overs that come while it is
// writing wait in one merged set of changes, so however many frames changed the store in
// the meantime, the next write is one write of the newest store.
struct Settings::Writer {
    using Change = std::optional<Value>;  // empty: the key was deleted
    struct Outcome {
        uint64_t version = 0;  // the store's version that was written
        StoreFile::SaveResult result;
        std::exception_ptr exception;
    };

    explicit Writer(const Settings& owner) : owner(owner), thread([this] { run(); }) {}
    ~Writer() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_one();
        thread.join();
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || requested != taken; });
            if (requested == taken) return;  // stopping, and everything handed over is written
            const uint64_t serial = requested;
            Outcome outcome{pendingVersion, {}, nullptr};
            std::map<std::string, Change> changes;
            changes.swap(pending);
            const bool everything = std::exchange(pendingEverything, false);
            taken = serial;
            StoreFile file = owner.storeFile();
            lock.unlock();
            try {
                if (everything) copy.clear();
                for (auto& [key, change] : changes) {
                    if (change)
                        copy.insert_or_assign(key, std::move(*change));
                    else
                        copy.erase(key);
                }
                outcome.result = file.save(storeText(copy));
            } catch (...) {
                outcome.exception = std::current_exception();
            }
            changes.clear();
            lock.lock();
            result = std::move(outcome);
            finished.store(serial, std::memory_order_release);
            done.notify_all();
        }
    }

    const Settings& owner;
    std::mutex mutex;
    std::condition_variable wake, done;
    bool stop = false;
    // Handed over and not yet taken by the thread: the changes, and whether the copy is
    // to be emptied before they apply.
    std::map<std::string, Change> pending;
    bool pendingEverything = false;
    uint64_t pendingVersion = 0;
    uint64_t requested = 0;  // hand-overs so far
    uint64_t taken = 0;      // the last hand-over the thread took
    std::atomic<uint64_t> finished{0};
    Outcome result;      // of the write that finished last
    Values copy;         // the thread's own
    std::thread thread;  // last: starts once everything above is there
};

Settings::Settings() = default;

Settings::~Settings() { stopWriter(); }

Settings::Settings(Settings&& other) noexcept { *this = std::move(other); }

Settings& Settings::operator=(Settings&& other) noexcept {
    if (this == &other) return *this;
    waitForWrites();
    stopWriter();
    other.waitForWrites();
    other.stopWriter();
    values_ = std::move(other.values_);
    file_ = std::move(other.file_);
    readOnly_ = std::move(other.readOnly_);
    calls_ = std::move(other.calls_);
    reported_ = std::move(other.reported_);
    retryDelay_ = other.retryDelay_;
    retryAt_ = other.retryAt_;
    version_ = other.version_;
    confirmed_ = other.confirmed_;
    handedVersion_ = other.handedVersion_;
    changedKeys_.clear();
    everything_ = true;  // a new writer starts without a copy of the store
    beforeRename = std::move(other.beforeRename);
    clock = std::move(other.clock);
    return *this;
}

void Settings::stopWriter() {
    writer_.reset();  // writes what it was handed, then ends
    handedWrites_ = collectedWrites_ = 0;
}

StoreFile Settings::storeFile() const {
    StoreFile file(file_.parent_path(), file_.filename().string(), calls_);
    file.beforeRename = beforeRename;
    return file;
}

double Settings::now() const {
    if (clock) return clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Settings::Kept::operator==(const Kept& other) const { return *json == *other.json; }

std::string Settings::checkFolder(const fs::path& folder) { return StoreFile(folder, "settings.json").checkFolder(); }

std::string Settings::open(const fs::path& folder) {
    // What was handed over for the old folder is written there first.
    waitForWrites();
    values_.clear();
    readOnly_.clear();
    reported_.clear();
    retryDelay_ = retryAt_ = 0;
    changedKeys_.clear();
    everything_ = true;
    file_ = folder / "settings.json";

    StoreFile store = storeFile();
    std::string problem = store.checkFolder();
    if (!problem.empty()) Log::error("settings: " + problem + "; progress is kept in memory only");
    StoreFile::LoadResult loaded = store.load([this](const std::string& text) { return read(text); });
    switch (loaded.outcome) {
        case StoreFile::Loaded::Missing:
        case StoreFile::Loaded::Accepted:
            break;
        case StoreFile::Loaded::SetAside:
            Log::error("settings: kept the unreadable store as " + loaded.detail + " and started with an empty one");
            break;
        case StoreFile::Loaded::Kept:
            readOnly_ = loaded.detail;
            Log::error("settings: " + loaded.detail + "; the store is read-only for this run");
            break;
    }
    confirmed_ = handedVersion_ = version_;
    return problem;
}

bool Settings::read(const std::string& text) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::error("settings: " + file_.string() + " is not a settings store (not a JSON object)");
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) values_[it.key()] = fromJson(it.value());
    return true;
}

bool Settings::hasKey(const std::string& key) const { return values_.count(key) > 0; }

int Settings::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<long long>(&it->second)) {
        if (*i < INT32_MIN || *i > INT32_MAX) return fallback;
        return static_cast<int>(*i);
    }
    if (auto* d = std::get_if<double>(&it->second)) {
        if (!std::isfinite(*d) || *d != std::trunc(*d) || *d < INT32_MIN || *d > INT32_MAX) return fallback;
        return static_cast<int>(*d);
    }
    return fallback;
}

float Settings::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* d = std::get_if<double>(&it->second)) {
        // Beyond the range of a float is an infinity, not an undefined conversion.
        if (std::isfinite(*d) && std::fabs(*d) > FLT_MAX) return *d > 0 ? INFINITY : -INFINITY;
        return static_cast<float>(*d);
    }
    return fallback;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return fallback;
}

void Settings::changed(const std::string& key) {
    ++version_;
    if (everything_) return;
    for (const std::string& k : changedKeys_)
        if (k == key) return;
    if (changedKeys_.size() == kMostKeysTracked) {
        everything_ = true;
        changedKeys_.clear();
        return;
    }
    changedKeys_.push_back(key);
}

void Settings::set(const std::string& key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (sameValue(it->second, v)) return;
        it->second = std::move(v);
    } else {
        values_.emplace(key, std::move(v));
    }
    changed(key);
}

void Settings::setInt(const std::string& key, int value) { set(key, static_cast<long long>(value)); }
void Settings::setFloat(const std::string& key, float value) { set(key, static_cast<double>(value)); }
void Settings::setString(const std::string& key, const std::string& value) { set(key, value); }
void Settings::setJson(const std::string& key, const json& value) { set(key, fromJson(value)); }
json Settings::toJson(const Value& value) { return truant::toJson(value); }

void Settings::deleteKey(const std::string& key) {
    if (values_.erase(key)) changed(key);
}

void Settings::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    ++version_;
    everything_ = true;
    changedKeys_.clear();
}

void Settings::handOver() {
    if (!writer_) writer_ = std::make_unique<Writer>(*this);
    {
        std::lock_guard lock(writer_->mutex);
        auto& pending = writer_->pending;
        if (everything_) {
            pending.clear();
            writer_->pendingEverything = true;
            for (const auto& [key, value] : values_) pending.emplace(key, value);
        } else {
            for (const std::string& key : changedKeys_) {
                auto& change = pending[key];
                if (auto it = values_.find(key); it != values_.end())
                    change = it->second;
                else
                    change.reset();
            }
        }
        writer_->pendingVersion = version_;
        writer_->requested = ++handedWrites_;
    }
    writer_->wake.notify_one();
    changedKeys_.clear();
    everything_ = false;
    handedVersion_ = version_;
}

void Settings::failed(const std::string& failure) {
    if (reported_.insert(failure).second)
        Log::error("settings: cannot save " + file_.string() + ": " + failure +
                   "; the changes are kept in memory and saved when it works again");
    retryDelay_ = retryDelay_ == 0 ? kFirstRetrySeconds : std::min(retryDelay_ * 2, kLongestRetrySeconds);
    retryAt_ = now() + retryDelay_;
}

void Settings::collect(bool rethrow) {
    if (collectedWrites_ == handedWrites_ || writer_->finished.load(std::memory_order_acquire) == collectedWrites_)
        return;
    Writer::Outcome outcome;
    {
        std::lock_guard lock(writer_->mutex);
        outcome = std::move(writer_->result);
        collectedWrites_ = writer_->finished.load(std::memory_order_relaxed);
    }
    if (outcome.exception) {
        if (rethrow) std::rethrow_exception(outcome.exception);
        try {
            std::rethrow_exception(outcome.exception);
        } catch (const std::exception& e) {
            failed(std::string("writing the store: ") + e.what());
        } catch (...) {
            failed("writing the store: an unknown error");
        }
        return;
    }
    if (!outcome.result.ok) {
        failed(outcome.result.step + ": " + outcome.result.reason);
        return;
    }
    confirmed_ = std::max(confirmed_, outcome.version);
    if (!reported_.empty()) Log::info("settings: saved " + file_.string() + " again");
    reported_.clear();
    retryDelay_ = retryAt_ = 0;
}

void Settings::awaitWriter() {
    if (collectedWrites_ == handedWrites_) return;
    std::unique_lock lock(writer_->mutex);
    writer_->done.wait(lock, [&] { return writer_->finished.load(std::memory_order_relaxed) == handedWrites_; });
}

bool Settings::waitForWrites() {
    awaitWriter();
    collect(false);
    return !dirty();
}

bool Settings::save() {
    if (!dirty() || file_.empty()) return true;
    if (!readOnly_.empty()) return false;  // said once, when the store was opened
    // The write under way may be the one that saves it.
    if (waitForWrites()) return true;
    handOver();
    awaitWriter();
    collect(true);
    return !dirty();
}

void Settings::saveIfDue() {
    collect(false);
    if (!dirty() || file_.empty() || !readOnly_.empty()) return;
    // Nothing new since the last hand-over, whose outcome is still to come.
    if (handedVersion_ == version_ && collectedWrites_ != handedWrites_) return;
    // After a failed save, only once the retry is due.
    if (retryDelay_ > 0 && now() < retryAt_) return;
    handOver();
}

}  // namespace truant
