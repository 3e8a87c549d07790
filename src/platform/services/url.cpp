/*
 * Splits an address into scheme, user part, host, port and the rest, and checks each piece with a
 * small character-level test; nothing is resolved or rewritten. The tests share no state, but
 * their order matters: the decoding pass comes last and relies on the earlier ones having refused
 * broken % escapes.
 */
#include "platform/services/url.h"

#include <string>

#include "platform/core/printable.h"

namespace truant {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that passed isHex. Setting bit 0x20 folds upper case to lower, so 'F' becomes
// 'f' and gives 15.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Only `text` is folded, so `prefix` must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if ((text[i] | 0x20) != prefix[i]) return false;
    return true;
}

// Labels of letters, digits and '-' between dots (a final dot allowed), or "[...]" of hex
// digits, ':' and '.' (an IPv6 address, with an IPv4 tail).
bool isHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // The shortest literal that passes is "[::]", four characters.
        if (host.size() < 4 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!isHex(c) && c != ':' && c != '.') return false;
        return host.find(':') != std::string_view::npos;
    }
    if (host.size() > 253) return false;
    size_t label = 0;
    for (size_t i = 0; i < host.size(); ++i) {
        char c = host[i];
        if (c == '.') {
            // Refuses a leading dot and "a..b". The check runs only when a dot is met, so the
            // empty label after a final dot, as in "a.", passes.
            if (label == 0) return false;
            label = 0;
        } else if (isAlpha(c) || isDigit(c) || c == '-') {
            if (++label > 63) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool isPort(std::string_view port) {
    // Five digits give at most 99999, so the sum below cannot overflow. An empty port passes with
    // value 0, which covers both "host" and "host:".
    if (port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// The path, query and fragment: characters of a URL, '%' with two hex digits, one '#'.
bool isRest(std::string_view rest) {
    bool inFragment = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            if (i + 2 >= rest.size()) return false;
            if (!isHex(rest[i + 1]) || !isHex(rest[i + 2])) return false;
            i += 2;
        } else if (c == '#') {
            if (inFragment) return false;
            inFragment = true;
        } else if (!isUnreserved(c) && !isSubDelim(c) && c != ':' && c != '@' && c != '/' && c != '?') {
            return false;
        }
    }
    return true;
}

// A %-encoded control character or override would be shown decoded by some browsers.
bool hidesControlsWhenDecoded(std::string_view rest) {
    // Everything is decoded before it is examined, because one character can span several escapes:
    // %E2%80%AE is the single override U+202E.
    std::string decoded;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            // Reads two digits ahead without a bounds check, so the text must have passed isRest.
            // "%0A" gives 0 * 16 + 10, a newline.
            decoded += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else {
            decoded += rest[i];
        }
    }
    for (size_t i = 0; i < decoded.size();) {
        uint32_t c = 0;
        size_t length = utf8Sequence(std::string_view(decoded).substr(i), c);
        if (length == 0) {
            ++i;  // a byte that is not UTF-8 is no character, and stays encoded
            continue;
        }
        if (isControlOrBidi(c)) return true;
        i += length;
    }
    return false;
}

}  // namespace

bool isOpenableAddress(std::string_view address) {
    size_t schemeEnd;
    if (startsWithNoCase(address, "https://"))
        schemeEnd = 8;
    else if (startsWithNoCase(address, "http://"))
        schemeEnd = 7;
    else
        return false;
    std::string_view afterScheme = address.substr(schemeEnd);
    size_t authorityEnd = afterScheme.find_first_of("/?#");
    std::string_view authority = afterScheme.substr(0, authorityEnd);
    std::string_view rest =
        authorityEnd == std::string_view::npos ? std::string_view() : afterScheme.substr(authorityEnd);

    // user:password@ before the host: the characters RFC 3986 allows there.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view user = authority.substr(0, at);
        // isRest also lets '@' through, so "a@b@host" is refused by the second test.
        if (!isRest(user) || user.find_first_of("/?#@") != std::string_view::npos) return false;
        authority = authority.substr(at + 1);
    }
    std::string_view host = authority, port;
    if (size_t colon = authority.rfind(':');
        colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        // Reached only if no ']' follows the last colon: "[::1]" stays whole, while "[::1]:80"
        // splits into "[::1]" and "80".
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // The && order guards the decoder: by then the user part and the rest have whole escapes, and
    // host and port contain no '%'.
    return isHost(host) && isPort(port) && isRest(rest) && !hidesControlsWhenDecoded(address.substr(schemeEnd));
}

}  // namespace truant
