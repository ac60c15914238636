// GetPrivateProfileString and GetProfileString: lookups, cut values, missing
// files, sections and keys, and where a bare file name is looked for.
#include "win16/profile.h"
#include "win16/support/kernel_fixture.h"

#include <cstring>
#include <string>

namespace {

using pgpkw::test::ScopedEnvironment;
using pgpkw::test::ScratchDir;
using pgpkw::test::WriteFile;
using win16_kernel_test::KernelTest;

// Looks up values in INI files and checks both the text and the returned count. SetUp writes
// kSettings to PGPKW.INI in the test folder, and two tables drive the plain lookups and the cut
// values. Other tests rewrite that file, keep it parsed, or give a bare name or none, so that the
// Windows directory decides which file is read. Many buffers are filled with the sentinel first,
// which tells bytes the call wrote from bytes it left alone.
constexpr char kSentinel = '#';

// Each oddity here backs a row of kLookupCases, so the two change together: mixed line ends,
// blanks around names and values, a key commented out, a line without an equals sign, a repeated
// key and a section that appears twice. The first PGPEXE wins within General, while the later
// [GENERAL] adds its keys to the same section.
constexpr char kSettings[] = "; PGPKW settings\r\n"
                             "[General]\r\n"
                             "PGPEXE = /opt/pgp/bin/pgp  \r\n"
                             "  BeginPGP=-----BEGIN PGP MESSAGE\r\n"
                             "\tGoodSig\t=\tGood signature from\t\r\n"
                             "Empty=\r\n"
                             "NoEquals line\r\n"
                             "  ; PGPKWDOS=commented out\r\n"
                             "Inline=value ; not a comment\r\n"
                             "PGPEXE=second line loses\r\n"
                             "[ Other ]\n"
                             "PGPEXE=from other\n"
                             "[GENERAL]\n"
                             "Later=merged into General\n";

class Profiles : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        WriteFile(Ini(), kSettings);
    }
    std::string Ini() const { return (Folder() / "PGPKW.INI").string(); }
};

struct LookupCase {
    const char* section;
    const char* key;
    const char* expected;
};

// A semicolon starts a comment only at the beginning of a line, after blanks, so Inline keeps its
// whole text. Empty exists without a value and gives the empty text, whereas a line without an
// equals sign is no key and gives the default.
const LookupCase kLookupCases[] = {
    {"General", "PGPEXE", "/opt/pgp/bin/pgp"},
    {"general", "pgpexe", "/opt/pgp/bin/pgp"},
    {"GENERAL", "BeginPgp", "-----BEGIN PGP MESSAGE"},
    {"General", "GoodSig", "Good signature from"},
    {"General", "Empty", ""},
    {"General", "Inline", "value ; not a comment"},
    {"General", "PGPKWDOS", "(default)"},
    {"General", "NoEquals line", "(default)"},
    {"Other", "PGPEXE", "from other"},
    {"General", "Later", "merged into General"},
    {"Missing", "PGPEXE", "(default)"},
    {"General", "Missing", "(default)"},
};

TEST_F(Profiles, LookupsIgnoreCaseAndBlanks)
{
    for (const LookupCase& c : kLookupCases) {
        char buffer[64];
        std::memset(buffer, kSentinel, sizeof buffer);
        const int copied = GetPrivateProfileString(c.section, c.key, "(default)", buffer, sizeof buffer, Ini().c_str());
        EXPECT_STREQ(buffer, c.expected) << "[" << c.section << "] " << c.key;
        // The count leaves out the terminator: 16 for PGPEXE, 0 for Empty.
        EXPECT_EQ(copied, static_cast<int>(std::strlen(c.expected))) << "[" << c.section << "] " << c.key;
    }
}

// The size includes the terminator, so size 16 leaves room for 15 characters and loses the last
// "p".
struct CutCase {
    int size;
    const char* expected;
};

// "/opt/pgp/bin/pgp" has 16 characters.
const CutCase kCutCases[] = {
    {64, "/opt/pgp/bin/pgp"},  // large
    {17, "/opt/pgp/bin/pgp"},  // exactly fitting
    {16, "/opt/pgp/bin/pg"},   // one too small
    {1, ""},
};

TEST_F(Profiles, ValuesAndDefaultsAreCutToTheBuffer)
{
    for (const CutCase& c : kCutCases) {
        // The missing key gets the same text as its default, so found values and defaults must be
        // cut alike.
        for (const char* key : {"PGPEXE", "NoSuchKey"}) {
            // Larger than the largest size in the table, so that buffer[c.size], at most index 64,
            // stays inside the array.
            char buffer[80];
            std::memset(buffer, kSentinel, sizeof buffer);
            const int copied =
                GetPrivateProfileString("General", key, "/opt/pgp/bin/pgp", buffer, c.size, Ini().c_str());
            const std::string row = std::string(key) + ", size " + std::to_string(c.size);
            EXPECT_STREQ(buffer, c.expected) << row;
            EXPECT_EQ(copied, static_cast<int>(std::strlen(c.expected))) << row;
            EXPECT_EQ(buffer[c.size], kSentinel) << row << ": wrote past the buffer";
        }
    }
}

TEST_F(Profiles, NoBufferRoomMeansNothingWritten)
{
    char buffer[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(GetPrivateProfileString("General", "PGPEXE", "x", buffer, 0, Ini().c_str()), 0);
    // With size 0 not even a terminator is written, so the buffer is compared by byte and not as a
    // string.
    EXPECT_EQ(buffer[0], kSentinel);
}

TEST_F(Profiles, MissingFileGivesTheDefault)
{
    char buffer[32];
    std::memset(buffer, kSentinel, sizeof buffer);
    const std::string missing = (Folder() / "nowhere" / "PGPKW.INI").string();
    EXPECT_EQ(GetPrivateProfileString("General", "PGPEXE", "PGP.EXE", buffer, sizeof buffer, missing.c_str()), 7);
    EXPECT_STREQ(buffer, "PGP.EXE");
    // The buffer still holds "PGP.EXE" from the call before, so the empty text below shows that a
    // terminator was written.
    EXPECT_EQ(GetPrivateProfileString("General", "PGPEXE", nullptr, buffer, sizeof buffer, missing.c_str()), 0);
    EXPECT_STREQ(buffer, "") << "a null default is the empty text";
}

// A file kept parsed answers as it was when it was kept, with the usual rules;
// any other file is read afresh; once the keeping ends, edits show again.
TEST_F(Profiles, KeptParsedFileAnswersAsItWasUntilTheKeepingEnds)
{
    const std::string other = (Folder() / "OTHER.INI").string();
    WriteFile(other, "[General]\nPGPEXE=other before\n");
    char buffer[64];
    auto lookup = [&](const std::string& file) {
        GetPrivateProfileString("general", "pgpexe", "(default)", buffer, sizeof buffer, file.c_str());
        // Returns a copy, because each lookup overwrites the shared buffer.
        return std::string(buffer);
    };
    {
        // The file is parsed here, before both edits below. Only this file is kept, so the other
        // one already shows its new text inside the block.
        win16::ProfileKeptParsed kept(Ini().c_str());
        WriteFile(Ini(), "[General]\nPGPEXE=edited\n");
        WriteFile(other, "[General]\nPGPEXE=other after\n");
        EXPECT_EQ(lookup(Ini()), "/opt/pgp/bin/pgp");
        // The edited file has no such key, so this answer can only come from the kept contents,
        // with both General sections merged.
        GetPrivateProfileString("General", "Later", "(default)", buffer, sizeof buffer, Ini().c_str());
        EXPECT_STREQ(buffer, "merged into General");
        EXPECT_EQ(lookup(other), "other after");
    }
    EXPECT_EQ(lookup(Ini()), "edited");
}

TEST_F(Profiles, BareFileNameAndWinIniAreInTheWindowsDirectory)
{
    WriteFile(WindowsDir() / "PGPKW.INI", "[General]\nPGPEXE=from windows directory\n");
    WriteFile(WindowsDir() / "WIN.INI", "[programs]\npgp=/usr/bin/pgp\n");
    char buffer[64];
    // The test folder holds a PGPKW.INI as well, with another PGPEXE, so the value tells which of
    // the two was read.
    GetPrivateProfileString("General", "PGPEXE", "", buffer, sizeof buffer, "PGPKW.INI");
    EXPECT_STREQ(buffer, "from windows directory");
    EXPECT_EQ(GetProfileString("Programs", "PGP", "", buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "/usr/bin/pgp");
    GetPrivateProfileString("programs", "pgp", "", buffer, sizeof buffer, nullptr);
    EXPECT_STREQ(buffer, "/usr/bin/pgp") << "no file name means WIN.INI";
}

TEST_F(Profiles, WindowsDirectoryDefaultsToTheUserConfigurationFolder)
{
    ScratchDir config;
    const std::filesystem::path root = config.Path();
    // A set WINDIR would name the directory itself, so it must be absent for the fallback to be
    // reached.
    ScopedEnvironment noWindir("WINDIR", std::nullopt);
    ScopedEnvironment xdg("XDG_CONFIG_HOME", root);
    std::filesystem::create_directories(root / "pgpkw" / "windows");
    WriteFile(root / "pgpkw" / "windows" / "WIN.INI", "[programs]\npgp=/from/xdg\n");
    char buffer[32];
    GetProfileString("programs", "pgp", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/from/xdg");

    // The fallback through XDG_CONFIG_HOME comes before the one through HOME, so it has to go
    // before .config below HOME is used. The first WIN.INI still exists, and the different values
    // show which file answered.
    ScopedEnvironment noXdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnvironment home("HOME", root);
    std::filesystem::create_directories(root / ".config" / "pgpkw" / "windows");
    WriteFile(root / ".config" / "pgpkw" / "windows" / "WIN.INI", "[programs]\npgp=/from/home\n");
    GetProfileString("programs", "pgp", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/from/home");
}

TEST_F(Profiles, NullKeyListsTheKeysDoubleTerminated)
{
    WriteFile(Ini(), "[Keys]\nA=1\nBb=2\nCcc=3\n");
    char buffer[32];
    std::memset(buffer, kSentinel, sizeof buffer);
    // Each name counts with its own terminator, 2 + 3 + 4 = 9; the extra one that closes the list,
    // at index 9, is not counted.
    EXPECT_EQ(GetPrivateProfileString("keys", nullptr, "", buffer, sizeof buffer, Ini().c_str()), 9);
    // The length is given because a string built from the bare pointer would stop after "A".
    EXPECT_EQ(std::string(buffer, 10), std::string("A\0Bb\0Ccc\0\0", 10));

    std::memset(buffer, kSentinel, sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("keys", nullptr, "", buffer, 6, Ini().c_str()), 4) << "cut to size - 2";
    // Size 6 keeps two bytes for the closing terminators, at indexes 4 and 5, and leaves four for
    // "A", its terminator and "Bb". Index 6 must still be the sentinel.
    EXPECT_EQ(std::string(buffer, 7), std::string("A\0Bb\0\0#", 7));

    std::memset(buffer, kSentinel, sizeof buffer);
    // "Keys" and its terminator make 5.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, Ini().c_str()), 5);
    EXPECT_EQ(std::string(buffer, 6), std::string("Keys\0\0", 6)) << "a null section lists the sections";
}

}  // namespace
