// Cutting job lines out of what was read, and the status text both ways.
#include "jobfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One read of a job line: the bytes that stand at the file position, read
// into a buffer of `bufferSize` bytes (at most its size less one of them).
struct CutCase {
    const char* name;
    std::string bytes;
    std::size_t bufferSize;
    std::string line;
    std::size_t taken;
};

TEST(CutJobLine, EndsTheLineAndTellsWhatItTook)
{
    const std::string a258(258, 'a'), b259(259, 'b');
    const CutCase cases[] = {
        {"CR LF", "prog\r\n+bat -f\r\n", 16, "prog", 6},
        {"LF alone", "prog\n+bat -f\n", 16, "prog", 5},
        {"empty line with CR LF", "\r\nnext\r\n", 16, "", 2},
        {"empty line with LF", "\nnext\n", 16, "", 1},
        {"CR not before the LF stays", "a\rb\n", 16, "a\rb", 4},
        {"CR alone is no line end", "a\r", 16, "a\r", 2},
        {"last line without a line end", "cap", 16, "cap", 3},
        {"nothing read", "", 16, "", 0},
        // Without an LF before it, a NUL ends the line, and the line took
        // every byte read.
        {"NUL before the LF", std::string("ab\0cd\nef\n", 9), 16, "ab", 9},
        {"NUL at the start", std::string("\0\r\nx", 4), 16, "", 4},
        // 258 characters with CR LF fit a 261-byte buffer whole; with LF
        // alone 259.
        {"longest path line with CR LF", a258 + "\r\nnext", 261, a258, 260},
        {"longest path line with LF", b259 + "\nnext", 261, b259, 260},
        // 259 characters and CR LF: the line comes with its CR still at the
        // end; the LF then makes the next read's empty line.
        {"one too long for CR LF", b259 + "\r\nnext", 261, b259 + "\r", 260},
        {"what the buffer cannot hold", b259 + "bb\n", 261, b259 + "b", 260},
    };
    for (const CutCase& c : cases) {
        const std::size_t got = std::min(c.bytes.size(), c.bufferSize - 1);
        // One sentinel byte behind the buffer shows a write beyond it.
        std::vector<char> buffer(c.bufferSize + 1, '#');
        std::memcpy(buffer.data(), c.bytes.data(), got);
        const std::size_t taken = pgpkw::CutJobLine({buffer.data(), c.bufferSize}, got);
        EXPECT_EQ(std::string(buffer.data()), c.line) << c.name;
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(buffer[c.bufferSize], '#') << c.name;
    }
}

struct StatusCase {
    const char* text;
    int expected;
};

TEST(StatusText, ParsesAsSigned16Bit)
{
    const StatusCase cases[] = {
        {"0", 0},      {"1", 1},          {"2", 2},          {"-1", -1},
        {"300", 300},  {"1023", 1023},    {" \t12", 12},     {"+7", 7},
        {"12ab", 12},  {"", 0},           {"abc", 0},        {"\0\0\0\0\0\0\0", 0},
        {"65535", -1}, {"32768", -32768}, {"-32769", 32767}, {"1234567", -10617},
    };
    for (const StatusCase& c : cases)
        EXPECT_EQ(pgpkw::ParseStatusText(c.text), c.expected) << "text \"" << c.text << "\"";
}

TEST(StatusText, WritesPlainSignedDecimal)
{
    EXPECT_EQ(pgpkw::StatusText(1), "1");
    EXPECT_EQ(pgpkw::StatusText(-1), "-1");
    EXPECT_EQ(pgpkw::StatusText(512), "512");
    for (int status : {1, 2, -1, 255, 1023, 0x0201})
        EXPECT_EQ(pgpkw::ParseStatusText(pgpkw::StatusText(status).c_str()), status);
}

}  // namespace
