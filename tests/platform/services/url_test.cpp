// The addresses the game hands to the device's browser.
#include "platform/services/url.h"

#include <gtest/gtest.h>

#include <string>

namespace truant {
namespace {

// Accepting rows guard against a check that grows too strict, refusing rows against one that lets
// too much through. Nothing is opened here; only the yes or no answer is compared.
TEST(OpenableAddress, OnlyWellFormedHttpAndHttpsAddressesWithAHost) {
    struct Case {
        // A std::string and not a C string, because one row holds a NUL byte and another is put
        // together at run time.
        std::string address;
        bool openable;
    };
    // Several rows sit just past a limit: 65536 is one above the largest port, and 64 letters are
    // one more than a DNS label may hold. The row with the NUL passes a length of 21, the 20
    // characters up to the last slash plus the NUL; without it the string would end early and
    // leave a valid address. The overrides tried are the ends of U+202A to U+202E and of U+2066 to
    // U+2069, so %E2%80%A9, which is U+2029, falls just below the first range.
    const Case cases[] = {
        {"https://store.example/app?id=truant", true},
        {"http://example.org/", true},
        {"http://example.org", true},
        {"HTTPS://Example.ORG/Path", true},
        {"https://example.org:8443/a/b;c?d=e&f=g#frag/ment?", true},
        {"https://user:pw@example.org/", true},
        {"https://[2001:db8::1]/x", true},
        {"https://127.0.0.1/", true},
        {"https://example.org/caf%C3%A9%20menu", true},
        {"https://example.org/trailing.dot./", true},
        // other schemes
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"https//missing-colon", false},
        {"https:example.org", false},
        {"", false},
        // no host
        {"https://", false},
        {"http:///path", false},
        {"https://?q", false},
        {"https://#f", false},
        {"https://user@/", false},
        {"https://:443/", false},
        // not a host
        {"https://exa mple.org/", false},
        {"https://exa_mple.org/", false},
        {"https://a..b/", false},
        {"https://%65xample.org/", false},
        {"https://[]/", false},
        {"https://[fe80::1/", false},
        {"https://example.org:port/", false},
        {"https://example.org:65536/", false},
        {"https://" + std::string(64, 'a') + ".org/", false},
        // characters an address does not have
        {"http://example.org/\"; rm -rf ~", false},
        {"https://example.org/a b", false},
        {"https://example.org/<script>", false},
        {"https://example.org/back\\slash", false},
        {"https://example.org/a#b#c", false},
        {"https://example.org/%", false},
        {"https://example.org/%4", false},
        {"https://example.org/%zz", false},
        {"https://example.org/caf\xC3\xA9", false},  // raw non-ASCII: IRIs are %-encoded first
        // control characters and bidirectional overrides, raw and %-encoded
        {std::string("https://example.org/\0x", 21), false},
        {"https://example.org/\x01", false},
        {"https://example.org/\x1f", false},
        {"https://example.org/\x7f", false},
        {"https://example.org/a\nb", false},
        {"https://example.org/a\tb", false},
        {"https://exam\xE2\x80\xAEple.org/", false},
        {"https://example.org/\xE2\x80\xAA", false},
        {"https://example.org/\xE2\x81\xA6", false},
        {"https://example.org/\xE2\x81\xA9", false},
        {"https://example.org/%00", false},
        {"https://example.org/%0a", false},
        {"https://example.org/%1F", false},
        {"https://example.org/%7f", false},
        {"https://example.org/?q=%E2%80%AE", false},
        {"https://example.org/#%e2%80%aa", false},
        {"https://example.org/%E2%81%A6", false},
        {"https://example.org/%E2%81%A9", false},
        {"https://us%0Aer@example.org/", false},
        {"https://example.org/%E2%80%A9", true},  // the paragraph separator is no override
        {"https://example.org/%FF", true},        // a byte that is not UTF-8 stays encoded
    };
    // EXPECT_EQ goes on after a mismatch, so one run reports every wrong row, each with its
    // address.
    for (const Case& c : cases) EXPECT_EQ(isOpenableAddress(c.address), c.openable) << c.address;
}

}  // namespace
}  // namespace truant
