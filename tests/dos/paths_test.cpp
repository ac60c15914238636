// JoinPath over a table of directories and names.
#include "dos/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks how a file name is joined to a directory already in a fixed path buffer, and how a path
// is split into parts. JoinPath works in place: the directory goes into the buffer first, and the
// name follows without any drive or directory of its own. Results that do not fit are cut to leave
// room for the terminator, and JoinWholePath reports that by returning false.
struct JoinCase {
    const char* directory;
    const char* name;
    const char* expected;
};

// A slash is added unless the directory is empty or ends in a slash, backslash or colon. A dot in
// the directory, as in "PGP26.DIR", is not taken for an extension.
const JoinCase kJoinCases[] = {
    {"C:\\TEMP", "KWXXXXXX", "C:\\TEMP/KWXXXXXX"},
    {"C:\\TEMP\\", "KWXXXXXX", "C:\\TEMP\\KWXXXXXX"},
    {"C:\\PGP", "D:\\OTHER\\DIR\\PGP.EXE", "C:\\PGP/PGP.EXE"},
    {"C:\\PGP26.DIR", "PGP.EXE", "C:\\PGP26.DIR/PGP.EXE"},
    {"C:", "A.B", "C:A.B"},
    {"", "X", "X"},
    {"c:\\temp", "C:\\OTHER\\KW000123", "c:\\temp/KW000123"},
    {"/tmp", "KW000615", "/tmp/KW000615"},
    {"/tmp/", "KW000615", "/tmp/KW000615"},
    {"/tmp/dir.d", "../x/pgp", "/tmp/dir.d/pgp"},
    {"/home/u/.tmp", "KWa00001", "/home/u/.tmp/KWa00001"},
    {"/usr/bin", "pgp.bat", "/usr/bin/pgp.bat"},
    {"/a", "name.", "/a/name."},
};

TEST(JoinPath, TableOfCases)
{
    for (const JoinCase& c : kJoinCases) {
        char path[pgpkw::dos::kPathSize];
        std::strcpy(path, c.directory);
        EXPECT_EQ(pgpkw::dos::JoinPath(path, c.name), path);
        EXPECT_STREQ(path, c.expected) << "directory \"" << c.directory << "\", name \"" << c.name << "\"";
    }
}

TEST(JoinPath, OverlongResultIsCutInsideTheBuffer)
{
    char path[pgpkw::dos::kPathSize + 8];
    std::memset(path, '#', sizeof path);
    std::string directory = "/" + std::string(250, 'd');
    std::strcpy(path, directory.c_str());
    // The size is passed explicitly because the array has eight marker bytes more. The
    // 251-character directory, a slash and the 12-character name need 264 characters, so the
    // result is cut to 259.
    pgpkw::dos::JoinPath(pgpkw::dos::PathBuffer(path, pgpkw::dos::kPathSize), "KWXXXXXX.EXT");
    EXPECT_EQ(std::strlen(path), pgpkw::dos::kPathSize - 1);
    EXPECT_EQ(path[pgpkw::dos::kPathSize], '#') << "wrote past the 260-byte buffer";
}

// A path to be used must be whole: the cut one ends in another name.
TEST(JoinWholePath, CutResultIsRefused)
{
    const std::string name = "KWXXXXXX.EXT";
    // With a 12-character name these lengths are 246 and 247: the first gives 259 characters and
    // fits with its terminator, the second gives 260 and does not.
    for (std::size_t length : {pgpkw::dos::kPathSize - 2 - name.size(), pgpkw::dos::kPathSize - 1 - name.size()}) {
        const std::string directory = "/" + std::string(length - 1, 'd');
        char path[pgpkw::dos::kPathSize];
        std::strcpy(path, directory.c_str());
        const bool fits = directory.size() + 1 + name.size() < pgpkw::dos::kPathSize;
        EXPECT_EQ(pgpkw::dos::JoinWholePath(path, name.c_str()), fits) << length;
        EXPECT_EQ(std::string(path), (directory + "/" + name).substr(0, pgpkw::dos::kPathSize - 1)) << length;
    }
}

// Only the result is cut, at the buffer's end: a directory part longer than
// the 255 characters of a split part stays whole, so that a result that fits
// names the file in that directory and a cut one begins with it.
TEST(JoinPath, DirectoryLongerThanASplitPartStaysWhole)
{
    // 258 characters with the final slash: "x" just fits at 259, while of the longer name only its
    // first letter remains.
    const std::string directory = "/" + std::string(200, 'a') + "/" + std::string(55, 'b') + "/";
    for (const char* name : {"x", "KWXXXXXX.EXT"}) {
        char path[pgpkw::dos::kPathSize];
        std::strcpy(path, directory.c_str());
        pgpkw::dos::JoinPath(path, name);
        EXPECT_EQ(path, (directory + name).substr(0, pgpkw::dos::kPathSize - 1)) << "name \"" << name << "\"";
    }
}

TEST(JoinPath, NameLongerThanASplitPartStaysWhole)
{
    const std::string name(258, 'n');
    char path[pgpkw::dos::kPathSize] = "/";
    pgpkw::dos::JoinPath(path, ("C:\\dir\\" + name).c_str());
    EXPECT_EQ(path, "/" + name);
}

TEST(SplitPath, PartsAreCutTo255Characters)
{
    pgpkw::dos::PathParts parts;
    std::string longName(300, 'n');
    pgpkw::dos::SplitPath(("C:\\dir\\" + longName + ".ext").c_str(), parts);
    EXPECT_STREQ(parts.drive, "C:");
    EXPECT_STREQ(parts.directory, "\\dir\\");
    // The name is cut from 300 characters, yet the extension behind it is still found whole.
    EXPECT_EQ(std::strlen(parts.name), 255u);
    EXPECT_STREQ(parts.extension, ".ext");
}

}  // namespace
