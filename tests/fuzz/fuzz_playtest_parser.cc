// libFuzzer target: the playtest parser and the event pattern matcher on any bytes.
// Build with scripts/build --fuzz; run ./build-fuzz/fuzz_playtest_parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "truant/playtest_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    truant::playtest::Script script = truant::playtest::parse(text, "/fuzz");
    // Every command and error carries the line it came from.
    for (auto& c : script.commands)
        if (c.line < 1) __builtin_trap();
    for (auto& e : script.errors)
        if (e.line < 1 || e.message.empty()) __builtin_trap();
    // The first line is a pattern, the rest a text to match it against.
    size_t newline = text.find('\n');
    if (newline != std::string_view::npos)
        (void)truant::playtest::matchesPattern(text.substr(0, newline), text.substr(newline + 1));
    return 0;
}
