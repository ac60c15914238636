// JoinPath over a table of directories and names.
#include "pathjoin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks JoinPath over a table and at the buffer's limit, and the cutting of long parts by
// SplitPath. JoinPath builds its result in the buffer that holds the directory and returns that
// buffer, so each case copies its directory in first.
struct JoinCase {
    const char* directory;
    const char* name;
    const char* expected;
};

// The name loses its own drive and directory. A slash goes between unless the directory is empty
// or ends in a separator or colon.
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
        char path[pgpkw::kPathSize];
        std::strcpy(path, c.directory);
        EXPECT_EQ(pgpkw::JoinPath(path, c.name), path);
        EXPECT_STREQ(path, c.expected) << "directory \"" << c.directory << "\", name \"" << c.name << "\"";
    }
}

TEST(JoinPath, OverlongResultIsCutInsideTheBuffer)
{
    // Eight spare bytes keep an overrun inside the array, where the '#' fill reveals it.
    char path[pgpkw::kPathSize + 8];
    std::memset(path, '#', sizeof path);
    // 251 characters, a slash and the 12 of the name make 264, more than the 259 that fit before
    // the NUL.
    std::string directory = "/" + std::string(250, 'd');
    std::strcpy(path, directory.c_str());
    pgpkw::JoinPath(path, "KWXXXXXX.EXT");
    EXPECT_EQ(std::strlen(path), pgpkw::kPathSize - 1);
    EXPECT_EQ(path[pgpkw::kPathSize], '#') << "wrote past the 260-byte buffer";
}

TEST(SplitPath, PartsAreCutTo255Characters)
{
    pgpkw::PathParts parts;
    std::string longName(300, 'n');
    pgpkw::SplitPath(("C:\\dir\\" + longName + ".ext").c_str(), parts);
    EXPECT_STREQ(parts.drive, "C:");
    EXPECT_STREQ(parts.directory, "\\dir\\");
    EXPECT_EQ(std::strlen(parts.name), 255u);
    EXPECT_STREQ(parts.extension, ".ext");
}

}  // namespace
