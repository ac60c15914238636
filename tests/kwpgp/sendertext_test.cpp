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

}  // namespace
}  // namespace pgpkw::kwpgp
