#include "platform/services/settings.h"

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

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

}  // namespace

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
    values_.clear();
    dirty_ = false;
    readOnly_.clear();
    reported_.clear();
    retryDelay_ = retryAt_ = 0;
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

std::string Settings::text() const {
    json doc = json::object();
    for (const auto& entry : values_) doc[entry.first] = toJson(entry.second);
    // A string that is not UTF-8 is written with replacement characters rather than
    // failing the whole save.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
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

void Settings::set(const std::string& key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end() && sameValue(it->second, v)) return;
    values_[key] = std::move(v);
    dirty_ = true;
}

void Settings::setInt(const std::string& key, int value) { set(key, static_cast<long long>(value)); }
void Settings::setFloat(const std::string& key, float value) { set(key, static_cast<double>(value)); }
void Settings::setString(const std::string& key, const std::string& value) { set(key, value); }
void Settings::setJson(const std::string& key, const json& value) { set(key, fromJson(value)); }
json Settings::toJson(const Value& value) { return truant::toJson(value); }

void Settings::deleteKey(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

void Settings::deleteAll() {
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

bool Settings::save() {
    if (!dirty_ || file_.empty()) return true;
    if (!readOnly_.empty()) return false;  // said once, when the store was opened
    StoreFile::SaveResult result = storeFile().save(text());
    if (!result.ok) {
        const std::string failure = result.step + ": " + result.reason;
        if (reported_.insert(failure).second)
            Log::error("settings: cannot save " + file_.string() + ": " + failure +
                       "; the changes are kept in memory and saved when it works again");
        retryDelay_ = retryDelay_ == 0 ? kFirstRetrySeconds : std::min(retryDelay_ * 2, kLongestRetrySeconds);
        retryAt_ = now() + retryDelay_;
        return false;
    }
    if (!reported_.empty()) Log::info("settings: saved " + file_.string() + " again");
    reported_.clear();
    retryDelay_ = retryAt_ = 0;
    dirty_ = false;
    return true;
}

void Settings::saveIfDue() {
    if (dirty_ && readOnly_.empty() && !file_.empty() && now() >= retryAt_) save();
}

}  // namespace truant
