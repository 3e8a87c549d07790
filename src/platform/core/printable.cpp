/*
 * Makes text fit to show by walking it one UTF-8 sequence at a time: utf8Sequence() measures and
 * decodes, isControlOrBidi() picks what must not appear raw, and printable() copies or escapes
 * accordingly.
 */
#include "platform/core/printable.h"

#include <cstdio>

namespace truant {

size_t utf8Sequence(std::string_view text, uint32_t& codePoint) {
    // Reads past the end give 0, which is no continuation byte, so a sequence cut short by the end
    // of the text is rejected without a separate length check.
    auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    auto continues = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    const unsigned first = byte(0);
    if (text.empty()) return 0;
    if (first < 0x80) {
        codePoint = first;
        return 1;
    }
    size_t length = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        codePoint = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        // Neither overlong forms nor surrogates.
        if ((first == 0xE0 && byte(1) < 0xA0) || (first == 0xED && byte(1) > 0x9F)) return 0;
        length = 3;
        codePoint = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        // Neither overlong forms nor code points past U+10FFFF.
        if ((first == 0xF0 && byte(1) < 0x90) || (first == 0xF4 && byte(1) > 0x8F)) return 0;
        length = 4;
        codePoint = first & 0x07;
    } else {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if (!continues(k)) return 0;
        // Each continuation byte adds six bits: E2 80 AE goes 0x2, 0x80, 0x202E. On a failure part
        // way codePoint holds a partial value, so callers must check the length first.
        codePoint = (codePoint << 6) | (byte(k) & 0x3F);
    }
    return length;
}

bool isControlOrBidi(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[16];
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        size_t length = utf8Sequence(text.substr(i), c);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += escape;
            // Only the one bad byte is skipped, so valid text right after it is still shown as
            // itself.
            ++i;
            continue;
        }
        if (!isControlOrBidi(c)) {
            out.append(text, i, length);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            // Four digits are enough, since the highest character escaped here is U+2069.
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        }
        i += length;
    }
    return out;
}

}  // namespace truant
