// Escaping the text that a sender chooses: what stays, what becomes \xNN,
// and where a cut text ends.
#include "sendertext.h"

#include <gtest/gtest.h>

namespace pgpkw::kwpgp {
namespace {

struct EscapeCase {
    const char* name;
    std::string text;
    std::string escaped;
};

TEST(EscapeSenderText, ControlsMarksAndBrokenUtf8BecomeHexEscapes)
{
    const EscapeCase cases[] = {
        {"plain", "Alice Test <alice@example.org>", "Alice Test <alice@example.org>"},
        {"line feed", "x\nGood", "x\\x0aGood"},
        {"carriage return", "x\rGood", "x\\x0dGood"},
        {"escape sequence", "\x1b[2J", "\\x1b[2J"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"DEL",
         "a\x7f"
         "b",
         "a\\x7fb"},
        {"quote and backslash", "a\"b\\c", "a\\x22b\\x5cc"},
        {"UTF-8 letters stay", "J\xc3\xbcrgen \xe6\x97\xa5", "J\xc3\xbcrgen \xe6\x97\xa5"},
        {"C1 control NEL",
         "a\xc2\x85"
         "b",
         "a\\xc2\\x85b"},
        {"right-to-left override",
         "a\xe2\x80\xae"
         "b",
         "a\\xe2\\x80\\xaeb"},
        {"line separator",
         "a\xe2\x80\xa8"
         "b",
         "a\\xe2\\x80\\xa8b"},
        {"byte order mark",
         "\xef\xbb\xbf"
         "a",
         "\\xef\\xbb\\xbfa"},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a\\x80b"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"cut sequence at the end", "a\xe6\x97", "a\\xe6\\x97"},
    };
    for (const EscapeCase& row : cases)
        EXPECT_EQ(EscapeSenderText(row.text), row.escaped) << row.name;
}

TEST(EscapeSenderText, ACutEndsBetweenWholeCharactersAndEscapesWithDots)
{
    const struct {
        std::string text;
        std::size_t limit;
        std::string escaped;
    } cases[] = {
        {"abcdef", 6, "abcdef"},        // fits exactly
        {"abcdefg", 6, "abc..."},       // one too many
        {"ab\ncdef", 8, "ab..."},       // the escape does not fit whole
        {"ab\ncdef", 9, "ab\\x0a..."},  // it does
        {"ab\xc3\xbc"
         "cdef",
         7, "ab\xc3\xbc..."},
        {"ab\xc3\xbc"
         "cdef",
         6, "ab..."},  // no half letter
        {"", 3, ""},
    };
    for (const auto& row : cases) {
        std::string escaped = EscapeSenderText(row.text, row.limit);
        EXPECT_EQ(escaped, row.escaped) << row.text << " in " << row.limit;
        EXPECT_LE(escaped.size(), row.limit) << row.text;
    }
}

// What passes for another user ID to the eye is marked; names in one script
// with a Latin address, and Latin letters with their accents, are not.
TEST(LooksAlike, MixedScriptsAndImitationsOfAsciiButNotOneScriptWithAnAddress)
{
    const struct {
        const char* userId;
        bool marked;
    } cases[] = {
        {"Alice Test <alice@example.org>", false},
        {"J\xc3\xbcrgen M\xc3\xbcller <j@example.de>", false},
        {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2 <ivan@example.ru>", false},
        {"\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e <taro@example.jp>", false},
        {"\xce\x95\xce\xbb\xce\xad\xce\xbd\xce\xb7 (\xce\xb1\xce\xb8\xce\xae\xce\xbd\xce\xb1) <e@example.gr>", false},
        // No UTF-8 cannot be judged; its escape may stand behind the cut.
        {"Alice\xe9 <latin-1@example.org>", true},
        {"\xd0\x90lice Test <alice@example.org>\xff", true},
        // A Cyrillic A in the name, a Cyrillic a in the address.
        {"\xd0\x90lice Test <alice@example.org>", true},
        {"Alice Test <\xd0\xb0lice@example.org>", true},
        {"Alice Test (\xd0\xb0"
         "dmin) <alice@example.org>",
         true},
        // Wholly Cyrillic, or full-width, but read as ASCII.
        {"\xd0\x92\xd0\xb0\xd1\x81\xd0\xb5 <vase@example.org>", true},
        {"\xef\xbc\xa1lice <alice@example.org>", true},
        // Digits of two systems.
        {"Alice 1\xd9\xa2 <alice@example.org>", true},
    };
    for (const auto& row : cases)
        EXPECT_EQ(LooksAlike(row.userId), row.marked) << row.userId;
}

}  // namespace
}  // namespace pgpkw::kwpgp
