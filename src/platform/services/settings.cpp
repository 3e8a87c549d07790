#include "platform/services/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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

// Moves an unreadable store aside so that it is kept for inspection and never overwritten.
bool setAside(const fs::path& file) {
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    fs::path aside = file;
    aside += ".unreadable-" + std::to_string(stamp);
    // A rename would replace a file set aside earlier in the same second: count up instead.
    std::error_code ec;
    for (int n = 1; fs::exists(aside, ec); ++n) {
        aside = file;
        aside += ".unreadable-" + std::to_string(stamp) + "-" + std::to_string(n);
    }
    fs::rename(file, aside, ec);
    if (ec) {
        Log::error("settings: could not set " + file.string() + " aside: " + ec.message());
        return false;
    }
    Log::error("settings: kept the unreadable store as " + aside.string() + " and started with an empty one");
    return true;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void Settings::open(const fs::path& folder) {
    values_.clear();
    dirty_ = false;
    readOnly_ = false;
    file_ = folder / "settings.json";
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;

    std::ifstream in(file_, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in.good() && !in.eof()) {
        Log::error("settings: cannot read " + file_.string());
        readOnly_ = !setAside(file_);
        return;
    }
    json doc = json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::error("settings: " + file_.string() + " is not a settings store (not a JSON object)");
        readOnly_ = !setAside(file_);
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const json& v = it.value();
        if (v.is_number_integer())
            values_[it.key()] = v.get<long long>();
        else if (v.is_number_float())
            values_[it.key()] = v.get<double>();
        else if (v.is_string())
            values_[it.key()] = v.get<std::string>();
        else
            Log::warning("settings: ignored key \"" + it.key() + "\" in " + file_.string() +
                         ": not a number or string");
    }
}

bool Settings::hasKey(const std::string& key) const { return values_.count(key) > 0; }

int Settings::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<long long>(&it->second)) {
        if (*i < INT32_MIN || *i > INT32_MAX) return fallback;
        return static_cast<int>(*i);
    }
    return fallback;
}

float Settings::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* d = std::get_if<double>(&it->second)) return static_cast<float>(*d);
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
    if (it != values_.end() && it->second == v) return;
    values_[key] = std::move(v);
    dirty_ = true;
}

void Settings::setInt(const std::string& key, int value) { set(key, static_cast<long long>(value)); }
void Settings::setFloat(const std::string& key, float value) { set(key, static_cast<double>(value)); }
void Settings::setString(const std::string& key, const std::string& value) { set(key, value); }

void Settings::deleteKey(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

void Settings::deleteAll() {
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

bool Settings::save() {
    if (!dirty_ || file_.empty()) return true;
    if (readOnly_) {
        Log::error("settings: not saving over " + file_.string() + ", which could not be read or set aside");
        return false;
    }
    json doc = json::object();
    // No structured binding here: clang 14 cannot capture one in a lambda (fuzz builds).
    for (auto& entry : values_) std::visit([&](auto& x) { doc[entry.first] = x; }, entry.second);
    // A string that is not UTF-8 is written with replacement characters rather than
    // failing the whole save.
    std::string data = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    fs::path tmp = file_;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::error("settings: cannot write " + tmp.string());
        return false;
    }
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        Log::error("settings: writing " + tmp.string() + " failed");
        fs::remove(tmp, ec);
        return false;
    }
    if (beforeRename) beforeRename();
    if (std::rename(tmp.c_str(), file_.c_str()) != 0) {
        Log::error("settings: cannot replace " + file_.string());
        return false;
    }
    // Make the rename itself durable.
    int dir = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    dirty_ = false;
    return true;
}

}  // namespace truant
