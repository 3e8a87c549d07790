// Names in messages: escaped where they cannot be shown as themselves, and "did you mean"
// hints for the ones that look mistyped.
#include <gtest/gtest.h>

#include "platform/core/printable.h"
#include "platform/core/registry.h"

namespace truant {
namespace {

TEST(Printable, EscapesWhatCannotBeShownAsItselfAndKeepsTheRest) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"Player", "Player"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x97", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x97"},  // é € 🚗
        {"back\\slash \"quoted\"", "back\\slash \"quoted\""},
        {std::string("a\0b", 3), "a\\u0000b"},
        {"line\nbreak\ttab\rreturn", "line\\nbreak\\ttab\\rreturn"},
        {"\x1b[2Jclear", "\\u001b[2Jclear"},
        {"del\x7f", "del\\u007f"},
        {"c1 \xC2\x9B", "c1 \\u009b"},
        {"abc\xE2\x80\xAE"
         "cba",
         "abc\\u202ecba"},
        {"\xE2\x81\xA6isolate\xE2\x81\xA9", "\\u2066isolate\\u2069"},
        {"bad \xFF byte", "bad \\xff byte"},
        {"cut \xE2\x82", "cut \\xe2\\x82"},
        {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
        {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
        {"past the end \xF4\x90\x80\x80", "past the end \\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown) << c.shown;
        EXPECT_EQ(printable(printable(c.text)), c.shown) << "escaping twice changes nothing: " << c.shown;
    }
}

TEST(ClosestName, HintsAtAMistypedNameOfAReadableLength) {
    const std::vector<std::string> names = {"GameManager", "LevelManager", "AudioManager"};
    EXPECT_EQ(closestName("LevelManagr", names), " (did you mean \"LevelManager\"?)");
    EXPECT_EQ(closestName("gamemanager", names), " (did you mean \"GameManager\"?)");
    EXPECT_EQ(closestName("Quux", names), "");
    EXPECT_EQ(closestName("", {}), "");

    // Past 64 characters there is no hint, however close: the distance is never worked out.
    const std::string longName(70, 'x');
    EXPECT_EQ(closestName(longName.substr(0, 63) + "y", {longName.substr(0, 63) + "z"}),
              " (did you mean \"" + longName.substr(0, 63) + "z\"?)");
    EXPECT_EQ(closestName(longName + "y", {longName + "z"}), "");
    EXPECT_EQ(closestName(std::string(2 << 20, 'G') + "ameManager", names), "");
}

TEST(ClosestName, FoldsOnlyAsciiLetters) {
    // Folded, "ABC" is "abc" itself and wins over a near miss listed first.
    EXPECT_EQ(closestName("abc", {"abcx", "ABC"}), " (did you mean \"ABC\"?)");
    // The bytes of "\xC3\x89" (É) and "\xC3\xA9" (é) stay different whatever the locale, so
    // the near miss listed first wins.
    EXPECT_EQ(closestName("\xC3\x89", {"\xC3\x89x", "\xC3\xA9"}), " (did you mean \"\xC3\x89x\"?)");
    EXPECT_EQ(closestName("\xC9", {"\xC9x", "\xE9"}), " (did you mean \"\xC9x\"?)");
}

}  // namespace
}  // namespace truant
