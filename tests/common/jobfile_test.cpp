// ReadJobLine over real files and the status text both ways.
#include "jobfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string.h>
#include <unistd.h>
#include <vector>

namespace {

class JobFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/jobfileXXXXXX";
        m_fd = mkstemp(pattern);
        ASSERT_GE(m_fd, 0);
        m_path = pattern;
    }
    void TearDown() override
    {
        close(m_fd);
        unlink(m_path.c_str());
    }
    void Write(const std::string& bytes)
    {
        ASSERT_EQ(write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        lseek(m_fd, 0, SEEK_SET);
    }
    // Reads the six lines with the launcher's sizes.
    std::vector<std::string> ReadSix()
    {
        std::vector<std::string> lines;
        for (std::size_t size : pgpkw::kJobLineSizes) {
            std::vector<char> buffer(size, '#');
            pgpkw::ReadJobLine(buffer, m_fd);
            lines.emplace_back(buffer.data());
        }
        return lines;
    }

    int m_fd = -1;
    std::string m_path;
};

TEST_F(JobFileTest, CrLfAndLfLinesReadTheSame)
{
    const std::vector<std::string> expected = {"/usr/bin/pgp", "+bat -fea", "in.txt", "out.asc", "\"Ann Lee\"", "cap"};
    for (const char* end : {"\r\n", "\n"}) {
        std::string text;
        for (const auto& line : expected)
            text += line + end;
        ASSERT_EQ(ftruncate(m_fd, 0), 0);
        lseek(m_fd, 0, SEEK_SET);
        Write(text);
        EXPECT_EQ(ReadSix(), expected) << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
    }
}

TEST_F(JobFileTest, MissingLinesReadEmpty)
{
    Write("prog\r\n+bat -f\r\nin\r\n");
    std::vector<std::string> lines = ReadSix();
    EXPECT_EQ(lines, (std::vector<std::string>{"prog", "+bat -f", "in", "", "", ""}));
}

TEST_F(JobFileTest, NothingReadLeavesAnEmptyLineAndReportsIt)
{
    char buffer[16] = "sentinel";
    EXPECT_FALSE(pgpkw::ReadJobLine(buffer, m_fd));
    EXPECT_STREQ(buffer, "");
}

TEST_F(JobFileTest, LineLimitsOfTheFormat)
{
    // 258 characters with CR LF fit a 261-byte buffer whole; with LF alone 259.
    std::string crlf(258, 'a'), lf(259, 'b');
    Write(crlf + "\r\n" + lf + "\n");
    char buffer[261];
    ASSERT_TRUE(pgpkw::ReadJobLine(buffer, m_fd));
    EXPECT_EQ(std::string(buffer), crlf);
    ASSERT_TRUE(pgpkw::ReadJobLine(buffer, m_fd));
    EXPECT_EQ(std::string(buffer), lf);
}

TEST_F(JobFileTest, OverlongLineKeepsItsCrOrContinuesOnTheNextLine)
{
    // 259 characters and CR LF: the line comes with its CR still at the end,
    // then the LF alone makes an empty line.
    std::string a(259, 'a');
    Write(a + "\r\n" + "next\r\n");
    char buffer[261];
    ASSERT_TRUE(pgpkw::ReadJobLine(buffer, m_fd));
    EXPECT_EQ(std::string(buffer), a + "\r");
    ASSERT_TRUE(pgpkw::ReadJobLine(buffer, m_fd));
    EXPECT_EQ(std::string(buffer), "");
    ASSERT_TRUE(pgpkw::ReadJobLine(buffer, m_fd));
    EXPECT_EQ(std::string(buffer), "next");
}

TEST_F(JobFileTest, SearchStopsAtNulByte)
{
    Write(std::string("ab\0cd\nef\n", 9));
    char buffer[16];
    ASSERT_TRUE(pgpkw::ReadJobLine(buffer, m_fd));
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(lseek(m_fd, 0, SEEK_CUR), 9) << "without an LF the position stays behind the bytes read";
}

TEST(ReadJobLine, LineFromWhatCannotSeekBackIsNoLine)
{
    // Behind the LF stand bytes of the next line that a pipe cannot give
    // back: a line taken anyway would leave the next one begun elsewhere.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string bytes = "prog\r\n+bat -f\r\n";
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    char buffer[16] = "sentinel";
    EXPECT_FALSE(pgpkw::ReadJobLine(buffer, ends[0]));
    EXPECT_STREQ(buffer, "");
    close(ends[0]);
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
