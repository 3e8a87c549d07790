/*
 * Moves values of the settings store between three shapes: the words of a script line, a
 * StoredValue, and what Settings holds. parseStoredValue turns words into a StoredValue, which
 * writeSetting then puts in the store or storedMismatch compares with it. settingWords goes the
 * other way, from a held value to words that parse back to the same kind where a plain form exists
 * and to raw JSON otherwise. Functions that can fail return text: an empty string, or nullopt from
 * storedMismatch, means success.
 */
#include "truant/playtest_settings.h"

#include <cmath>

#include "platform/core/registry.h"

namespace truant::playtest {

namespace {

using Kind = StoredValue::Kind;

// Absolute and inclusive, used when the script gives no tolerance: for 0.5, a held 0.50005 passes
// and 0.501 does not.
constexpr double kNumberTolerance = 1e-4;

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Compact, on one line. Invalid UTF-8 is replaced, since the default handler would throw.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Digits with an optional sign: a whole number, whether or not it fits.
bool looksWhole(const std::string& s) {
    size_t start = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    // Empty text or a lone sign has no digits.
    if (start == s.size()) return false;
    for (size_t i = start; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A number that reads back as a number, not as a whole number.
std::string numberWord(double v) {
    std::string s = formatNumber(v);
    // Without the suffix, "3" would parse back as an Integer; "3.0" stays a Number. Text with a
    // point or an exponent already does.
    return s.find_first_of(".e") == std::string::npos ? s + ".0" : s;
}

}  // namespace

// The order of the branches matters. Quoted words come first, so "absent" in quotes is a string.
// Whole numbers are tried before doubles, and looksWhole stands between them: 9223372036854775808
// is one past the signed 64-bit range, so it gets an error instead of being rounded to a double.
// `out` may already be set when trailing words cause an error, so use it only if the result is
// empty.
std::string parseStoredValue(const std::string& command, const std::vector<Token>& words, StoredValue& out) {
    const std::string forms = "a whole number, a number, a quoted string, absent, or raw and JSON";
    if (words.empty()) return command + ": the value (" + forms + ") is missing";
    const Token& first = words[0];
    size_t used = 1;
    if (first.quoted) {
        out = {Kind::String, first.text};
    } else if (first.text == "absent") {
        out = {Kind::Absent, nullptr};
    } else if (first.text == "raw") {
        if (words.size() < 2) return command + ": raw needs the value as JSON";
        // With exceptions off, bad JSON comes back as a discarded value.
        json value = json::parse(words[1].text, nullptr, false);
        if (value.is_discarded())
            return command + ": raw needs the value as JSON (quoted if it has spaces), not " + inQuotes(words[1].text);
        out = {Kind::Raw, std::move(value)};
        used = 2;
    } else if (long long i = 0; parseInteger(first.text, i)) {
        out = {Kind::Integer, i};
    } else if (looksWhole(first.text)) {
        return command + ": " + first.text + " is beyond the store's whole numbers (write it as raw " + first.text +
               " to store it as it is)";
    } else if (double d = 0; parseDouble(first.text, d)) {
        out = {Kind::Number, d};
    } else {
        return command + ": the value must be " + forms + ", not " + inQuotes(first.text);
    }
    if (words.size() > used) return command + ": unexpected " + inQuotes(words[used].text) + " at the end";
    return "";
}

void writeSetting(Settings& settings, const std::string& key, const StoredValue& value) {
    if (value.kind == Kind::Absent)
        settings.deleteKey(key);
    else
        settings.setJson(key, value.value);
}

std::optional<std::string> storedMismatch(const Settings& settings, const std::string& key, const StoredValue& value,
                                          std::optional<double> tolerance) {
    auto it = settings.values().find(key);
    if (it == settings.values().end())
        return value.kind == Kind::Absent ? std::nullopt : std::optional<std::string>("absent");
    const Settings::Value& held = it->second;
    const auto* integer = std::get_if<long long>(&held);
    const auto* number = std::get_if<double>(&held);
    const auto* text = std::get_if<std::string>(&held);
    bool holds = false;
    switch (value.kind) {
        case Kind::Absent:
            // The key exists here, so absent cannot hold.
            break;
        case Kind::Integer: {
            // A float with no fraction reads as a whole number too, as the game reads it.
            long long want = value.value.get<long long>();
            // A held 3.0 matches 3, but 3.5 does not.
            holds = integer ? *integer == want : number && *number == static_cast<double>(want);
            break;
        }
        case Kind::Number: {
            double want = value.value.get<double>();
            double t = tolerance.value_or(kNumberTolerance);
            holds =
                integer ? std::abs(static_cast<double>(*integer) - want) <= t : number && std::abs(*number - want) <= t;
            break;
        }
        case Kind::String:
            holds = text && *text == value.value.get<std::string>();
            break;
        case Kind::Raw:
            // Compares parsed values, so spacing in the script's JSON does not matter.
            holds = Settings::toJson(held) == value.value;
            break;
    }
    if (holds) return std::nullopt;
    if (integer) return std::to_string(*integer);
    if (number) return "the number " + formatNumber(*number);
    if (text) return "the string " + inQuotes(*text);
    return "raw " + dump(Settings::toJson(held));
}

std::string describeStoredValue(const StoredValue& value) {
    switch (value.kind) {
        case Kind::Absent:
            return "absent";
        case Kind::Integer:
            return std::to_string(value.value.get<long long>());
        case Kind::Number:
            return formatNumber(value.value.get<double>());
        case Kind::String:
            return inQuotes(value.value.get<std::string>());
        case Kind::Raw:
            return "raw " + dump(value.value);
    }
    return "";
}

std::string settingWords(const Settings::Value& value) {
    if (auto* i = std::get_if<long long>(&value)) return std::to_string(*i);
    // parseDouble takes finite numbers only, so others fall through to raw.
    if (auto* d = std::get_if<double>(&value); d && std::isfinite(*d)) return numberWord(*d);
    if (auto* s = std::get_if<std::string>(&value); s && s->find_first_of("\r\n") == std::string::npos)
        return scriptWord(*s, true);
    // JSON escapes line breaks, and says what no other word can (an infinite float, a boolean).
    return "raw " + scriptWord(dump(Settings::toJson(value)));
}

}  // namespace truant::playtest
