#pragma once
// Settings in playtest scripts: `setting KEY VALUE` writes a value to the store and
// `expect setting KEY VALUE` reads one back, VALUE written the same way for both:
// `absent`, a whole number, a number, a quoted string, or `raw` and one word of JSON for any
// value the store can hold (what the game cannot read included).
#include <optional>
#include <string>
#include <vector>

#include "platform/services/settings.h"
#include "truant/playtest_script.h"

namespace truant::playtest {

// Reads VALUE from `words` (all the words after the key). Returns the mistake, empty
// when there is none; `command` starts it.
std::string parseStoredValue(const std::string& command, const std::vector<Token>& words, StoredValue& out);

// Writes it to the store (absent removes the key).
void writeSetting(Settings& settings, const std::string& key, const StoredValue& value);

// Empty when the store holds that value under the key (a number within `tolerance`, else
// 1e-4); else what it holds.
std::optional<std::string> storedMismatch(const Settings& settings, const std::string& key, const StoredValue& value,
                                          std::optional<double> tolerance);

// VALUE as a script writes it.
std::string describeStoredValue(const StoredValue& value);

// The words of a `setting` line that writes this stored value back exactly.
std::string settingWords(const Settings::Value& value);

}  // namespace truant::playtest
