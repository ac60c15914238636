// The lstr functions, with buffers pre-filled with a sentinel byte.
#include "win16/support/kernel_fixture.h"

#include <cstring>
#include <string>

namespace {

constexpr char kSentinel = '#';

struct CopynCase {
    const char* from;
    int count;
    const char* expected;  // null: `to` left untouched
};

const CopynCase kCopynCases[] = {
    {"hello", 10, "hello"},  // large
    {"hello", 6, "hello"},   // exactly fitting: 5 characters and the terminator
    {"hello", 5, "hell"},    // one too small
    {"hello", 1, ""},       {"hello", 0, nullptr}, {"hello", -1, nullptr}, {"", 4, ""},
};

TEST(Lstrcpyn, CountIncludesTheTerminatorAndNothingIsWrittenBeyond)
{
    for (const CopynCase& c : kCopynCases) {
        char buffer[16];
        std::memset(buffer, kSentinel, sizeof buffer);
        EXPECT_EQ(lstrcpyn(buffer, c.from, c.count), buffer);
        const std::string row = std::string("\"") + c.from + "\", count " + std::to_string(c.count);
        if (c.expected == nullptr) {
            EXPECT_EQ(buffer[0], kSentinel) << row;
            continue;
        }
        EXPECT_STREQ(buffer, c.expected) << row;
        EXPECT_EQ(buffer[std::strlen(c.expected) + 1], kSentinel) << row << ": wrote past the terminator";
    }
}

struct CompareCase {
    const char* a;
    const char* b;
    int exact;   // lstrcmp
    int folded;  // lstrcmpi
};

const CompareCase kCompareCases[] = {
    {"abc", "abc", 0, 0},
    {"General", "GENERAL", 1, 0},
    {"abc", "abd", -1, -1},
    {"ab", "abc", -1, -1},
    {"abc", "ab", 1, 1},
    {"", "", 0, 0},
    {"\xe9t\xe9", "\xc9T\xc9", 1, 0},  // accented letters fold in the Windows character set
    {"\xf7", "\xd7", 1, 1},            // division and multiplication signs are not letters
    {"\x80", "a", 1, 1},               // bytes compare unsigned
};

TEST(Lstrcmp, ExactAndFoldedComparisons)
{
    for (const CompareCase& c : kCompareCases) {
        EXPECT_EQ(lstrcmp(c.a, c.b), c.exact) << "lstrcmp(\"" << c.a << "\", \"" << c.b << "\")";
        EXPECT_EQ(lstrcmpi(c.a, c.b), c.folded) << "lstrcmpi(\"" << c.a << "\", \"" << c.b << "\")";
    }
}

TEST(Lstr, LengthCopyAndConcatenation)
{
    char buffer[32];
    std::memset(buffer, kSentinel, sizeof buffer);
    EXPECT_EQ(lstrcpy(buffer, "PGP"), buffer);
    EXPECT_EQ(lstrcat(buffer, ".EXE"), buffer);
    EXPECT_STREQ(buffer, "PGP.EXE");
    EXPECT_EQ(buffer[8], kSentinel);
    EXPECT_EQ(lstrlen(buffer), 7);
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrlen(""), 0);
}

}  // namespace
