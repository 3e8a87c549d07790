#pragma once
// Text from files and the command line (names, keys, paths) as it may be shown in a
// message or a terminal: what cannot be shown as itself is written as an escape.
#include <cstdint>
#include <string>
#include <string_view>

namespace truant {

// `text` with every control character (U+0000-U+001F, U+007F-U+009F), every bidirectional
// override or isolate (U+202A-U+202E, U+2066-U+2069) and every byte that is not part of
// valid UTF-8 escaped: "\n", "\r", "\t", "\u001b", "\u202e", "\xff". Everything else,
// backslashes included, stays as it is, so that messages of ordinary text do not change.
std::string printable(std::string_view text);

// The length of the valid UTF-8 sequence at the start of `text` and its code point, or 0
// when it does not start with one (also for an empty `text`).
size_t utf8Sequence(std::string_view text, uint32_t& codePoint);

// Control characters and the bidirectional overrides and isolates, which make a text
// read differently from what it is.
bool isControlOrBidi(uint32_t codePoint);

}  // namespace truant
