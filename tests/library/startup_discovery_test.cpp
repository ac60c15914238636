// Start-up's searches, called directly: the PGP executable in its four
// places, the temp directory, the default key, and the settings file.
#include "library/support/library_fixture.h"
#include "exports/settings.h"
#include "exports/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pgpkw {
namespace {

// Each test starts with no place holding PGP: PGPPATH is unset and PATH names an empty directory.
// The helpers then set up single places below the work and Windows directories, so whatever Find
// returns comes from a place the test itself made.
class FindPgpTest : public test::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        // Find passes nothing but a buffer, so the name to look for has to be in the settings
        // before the search runs.
        std::strcpy(g_state.settings.pgpExe, kName);
        env.Unset("PGPPATH");
        // An empty directory instead of the inherited PATH keeps programs installed on the machine
        // out of the results.
        env.Set("PATH", Dir("empty-path-dir"));
    }

    // An existing directory is accepted, so tests may call this again with the same name just to
    // get its path.
    std::string Dir(const std::string& name)
    {
        std::string dir = WorkDir() + "/" + name;
        fs::create_directories(dir);
        return dir;
    }
    // Gives the full path of a stub named kName. Mode 0755 makes it executable; tests pass 0644
    // where the missing execute permission matters.
    std::string Program(const std::string& dir, mode_t mode = 0755)
    {
        std::string path = Dir(dir) + "/" + kName;
        test::WriteFile(path, "#!/bin/sh\n", mode);
        return path;
    }
    // The key under [programs] is the program's own name and the value is the path of the program,
    // not of its directory.
    void WinIni(const std::string& value)
    {
        test::WriteFile(WindowsDir() + "/WIN.INI", "[programs]\n" + std::string(kName) + "=" + value + "\n");
    }
    // The command is written as given, so callers append " %1" themselves when they want a
    // parameter after the program.
    void RegDat(const std::string& command)
    {
        test::WriteFile(WindowsDir() + "/REG.DAT",
                        "REGEDIT\nHKEY_CLASSES_ROOT\\.PGP\\shell\\open\\command = " + command + "\n");
    }
    // The path found, or "(none)".
    static std::string Find()
    {
        // The old content makes a search that reports success without writing a path show up as
        // "stale" in the comparison.
        char buffer[260] = "stale";
        char* found = FindPgpExecutable(buffer);
        if (found == nullptr)
            return "(none)";
        // On success the return value must be the caller's own buffer, not a pointer to some other
        // storage.
        EXPECT_EQ(found, buffer);
        return buffer;
    }

    static constexpr char kName[] = "pgp-under-test";
};

// Each place is removed again before the next is set up. They are searched in the order PGPPATH,
// WIN.INI, REG.DAT, PATH, so an earlier one left behind would hide the one being checked.
TEST_F(FindPgpTest, EachPlaceAlone)
{
    const std::string inPgpPath = Program("pgppath");
    // PGPPATH may hold either the directory, to which the program's name is added, or the full
    // path of the program; both must give the same result.
    env.Set("PGPPATH", Dir("pgppath"));
    EXPECT_EQ(Find(), inPgpPath) << "PGPPATH naming the directory";
    env.Set("PGPPATH", inPgpPath);
    EXPECT_EQ(Find(), inPgpPath) << "PGPPATH naming the program";
    env.Unset("PGPPATH");

    const std::string inWinIni = Program("winini");
    WinIni(inWinIni);
    EXPECT_EQ(Find(), inWinIni);
    fs::remove(WindowsDir() + "/WIN.INI");

    const std::string inRegistry = Program("registry");
    // Only the part before the blank is the program; " %1" must not end up in the path.
    RegDat(inRegistry + " %1");
    EXPECT_EQ(Find(), inRegistry) << "the command's first word";
    RegDat(inRegistry);
    EXPECT_EQ(Find(), inRegistry) << "a command without parameters";
    fs::remove(WindowsDir() + "/REG.DAT");

    // The search path takes any regular file of the name, executable or not.
    const std::string onPath = Program("onpath", 0644);
    // The search has to get past a directory without the program and the empty entry between the
    // two colons before it reaches the right one.
    env.Set("PATH", Dir("first") + "::" + Dir("onpath"));
    EXPECT_EQ(Find(), onPath);
}

// Goes through all 16 combinations of the four places. The four programs exist throughout; the
// mask decides only which of them a variable or file points to.
TEST_F(FindPgpTest, FirstPlaceThatYieldsWins)
{
    const std::string places[] = {Program("pgppath"), Program("winini"), Program("registry"), Program("onpath")};
    // Bit n set: place n holds PGP.
    for (unsigned mask = 0; mask < 16; ++mask) {
        // A fresh scope for each round: PGPPATH set for mask 1 must be gone again for mask 2,
        // where WIN.INI is expected to win.
        test::ScopedEnvironment local;
        // The environment scope does not cover files, so those of the previous round are deleted
        // here. Removing a file that does not exist is no error.
        fs::remove(WindowsDir() + "/WIN.INI");
        fs::remove(WindowsDir() + "/REG.DAT");
        if (mask & 1)
            local.Set("PGPPATH", Dir("pgppath"));
        if (mask & 2)
            WinIni(places[1]);
        if (mask & 4)
            RegDat(places[2] + " %1");
        if (mask & 8)
            local.Set("PATH", Dir("onpath"));
        std::string expected = "(none)";
        // The lowest set bit gives the expected place. Mask 6 has bits 1 and 2 set, so WIN.INI
        // wins over REG.DAT; mask 0 leaves "(none)".
        for (int place = 0; place < 4; ++place)
            if (mask & (1u << place)) {
                expected = places[place];
                break;
            }
        EXPECT_EQ(Find(), expected) << "places present: mask " << mask;
    }
}

// A value too long for a path is no place: cut to fit, each would name the
// decoy, an executable whose path is the first 259 characters.
TEST_F(FindPgpTest, PathsThatDoNotFitArePassedOver)
{
    // Found only if the search goes on after the overlong value; giving up there would yield
    // "(none)" instead.
    const std::string fallback = Program("onpath", 0644);
    env.Set("PATH", Dir("onpath"));
    const std::string decoyDir = Dir("decoy");
    // The file name fills what the directory and the slash leave free. With a path size of 260 and
    // a directory of 40 characters it has 218, and 40 + 1 + 218 makes 259, the longest path that
    // fits beside the terminating null.
    const std::string decoy = decoyDir + "/" + std::string(dos::kPathSize - 1 - decoyDir.size() - 1, 'p');
    ASSERT_EQ(decoy.size(), dos::kPathSize - 1);
    test::WriteFile(decoy, "#!/bin/sh\n", 0755);
    struct Case {
        const char* name;
        std::string pgpPath;  // empty: not set
        std::string winIni;   // empty: no WIN.INI
        std::string regDat;   // empty: no REG.DAT
    };
    // Each value is the decoy's path plus a few characters, so cutting at 259 would give exactly
    // the decoy. In the last row it is the first word of the command that is too long, not just
    // the command with its parameter.
    const Case cases[] = {
        {"PGPPATH", decoy + "/more", "", ""},
        {"WIN.INI", "", decoy + "x", ""},
        {"registration database", "", "", decoy + "xxxx %1"},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        fs::remove(WindowsDir() + "/WIN.INI");
        fs::remove(WindowsDir() + "/REG.DAT");
        if (!row.pgpPath.empty())
            local.Set("PGPPATH", row.pgpPath);
        if (!row.winIni.empty())
            WinIni(row.winIni);
        if (!row.regDat.empty())
            RegDat(row.regDat);
        EXPECT_EQ(Find(), fallback) << row.name;
    }
}

// A place that is set but unusable must not end the search: each row spoils one place and expects
// the program on PATH.
TEST_F(FindPgpTest, PlacesThatDoNotQualifyArePassedOver)
{
    // Not executable, yet good enough for PATH. The execute permission is demanded only of the
    // three places before it.
    const std::string fallback = Program("onpath", 0644);
    env.Set("PATH", Dir("onpath"));
    const std::string notExecutable = Program("plain", 0644);
    struct Case {
        const char* name;
        std::string pgpPath;  // empty: not set
        std::string winIni;   // empty: no WIN.INI
        std::string regDat;   // empty: no REG.DAT
    };
    // The directory row matters because directories normally carry execute permission too;
    // checking that permission alone would accept one as the program.
    const Case cases[] = {
        {"PGPPATH directory without the program", Dir("empty"), "", ""},
        {"PGPPATH naming a file without execute permission", notExecutable, "", ""},
        {"PGPPATH naming something missing", WorkDir() + "/missing", "", ""},
        {"WIN.INI naming a missing file", "", WorkDir() + "/missing", ""},
        {"WIN.INI naming a file without execute permission", "", notExecutable, ""},
        {"WIN.INI naming a directory", "", Dir("winini-dir"), ""},
        {"REG.DAT naming a missing file", "", "", WorkDir() + "/missing %1"},
        {"REG.DAT naming a file without execute permission", "", "", notExecutable + " %1"},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        fs::remove(WindowsDir() + "/WIN.INI");
        fs::remove(WindowsDir() + "/REG.DAT");
        if (!row.pgpPath.empty())
            local.Set("PGPPATH", row.pgpPath);
        if (!row.winIni.empty())
            WinIni(row.winIni);
        if (!row.regDat.empty())
            RegDat(row.regDat);
        EXPECT_EQ(Find(), fallback) << row.name;
    }
}

// Two searches with the same PATH, differing only in the current directory: the first finds the
// file there, the second has to fall back on PATH.
TEST_F(FindPgpTest, SearchPathLooksInTheCurrentDirectoryFirstAndWantsARegularFile)
{
    const std::string here = Dir("here");
    test::WriteFile(here + "/" + kName, "", 0644);
    // A directory bearing the program's name, placed in the first PATH entry, so a check for mere
    // existence would stop at it.
    fs::create_directories(Dir("dir-named-like-pgp") + "/" + kName);
    const std::string onPath = Program("onpath", 0644);
    env.Set("PATH", Dir("dir-named-like-pgp") + ":" + Dir("onpath"));

    const fs::path before = fs::current_path();
    // The current directory belongs to the whole process. Both results are taken first and the old
    // directory is restored before they are checked, so that later tests are not affected.
    fs::current_path(here);
    std::string inCurrent = Find();
    // The work directory itself holds no file of that name, only subdirectories, so nothing is
    // found before PATH is searched.
    fs::current_path(WorkDir());
    std::string fromPath = Find();
    fs::current_path(before);

    EXPECT_EQ(inCurrent, here + "/" + kName);
    EXPECT_EQ(fromPath, onPath) << "a directory of that name is no program";
}

// The launcher runs PGP in the library's folder: a relative path found here
// would name another file there.
TEST_F(FindPgpTest, RelativePlacesGiveAFullPath)
{
    const std::string work = WorkDir();
    const std::string program = Program("rel/bin");
    struct Case {
        const char* name;
        const char* pgpPath;  // null: not set
        const char* path;
    };
    // The PGPPATH rows point PATH at /nowhere, so the program cannot be found there and a pass
    // must come from PGPPATH.
    const Case cases[] = {
        {"relative PATH entry", nullptr, "rel/bin"},
        {"dot-relative PATH entry", nullptr, "./rel/bin"},
        {"relative PGPPATH directory", "rel/bin", "/nowhere"},
        {"relative PGPPATH program", "rel/bin/pgp-under-test", "/nowhere"},
    };
    const fs::path before = fs::current_path();
    // The relative values are resolved against the current directory, so it has to be the one that
    // contains rel/bin.
    fs::current_path(work);
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        row.pgpPath != nullptr ? local.Set("PGPPATH", row.pgpPath) : local.Unset("PGPPATH");
        local.Set("PATH", row.path);
        const std::string found = Find();
        // Find returns "(none)" on failure, so there is a first character to look at, and it fails
        // the comparison.
        EXPECT_EQ(found.front(), '/') << row.name << ": " << found;
        // Compared in normal form, since the result may keep the dot of "./rel/bin" as "/./" in
        // the middle. This works on the text alone and does not resolve links.
        EXPECT_EQ(fs::path(found).lexically_normal(), fs::path(program)) << row.name;
    }
    fs::current_path(before);
}

// Calls the search directly because Find hides the buffer on failure. Old content must be cleared,
// so a caller that looks only at the buffer does not take it for a path.
TEST_F(FindPgpTest, NothingFoundLeavesTheBufferEmpty)
{
    char buffer[260] = "stale";
    EXPECT_EQ(FindPgpExecutable(buffer), nullptr);
    EXPECT_STREQ(buffer, "");
}

class TempDirectoryTest : public test::LibraryFixture {};

// TEMP wins if it names an existing directory, otherwise TMP is tried, otherwise the result is
// null. A plain file, a missing path and an empty value all count as no directory.
TEST_F(TempDirectoryTest, TempElseTmp)
{
    const std::string a = WorkDir();
    const std::string b = TempDir();
    const std::string file = TempPath("plain");
    test::WriteFile(file, "");
    const std::string missing = TempPath("missing");
    struct Case {
        const char* temp;
        const char* tmp;
        const char* expected;
    };
    // The table holds pointers into the strings above, which therefore have to outlive the loop.
    const Case cases[] = {
        {a.c_str(), b.c_str(), a.c_str()},    {missing.c_str(), b.c_str(), b.c_str()},
        {file.c_str(), b.c_str(), b.c_str()}, {nullptr, b.c_str(), b.c_str()},
        {nullptr, nullptr, nullptr},          {file.c_str(), missing.c_str(), nullptr},
        {"", b.c_str(), b.c_str()},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        row.temp != nullptr ? local.Set("TEMP", row.temp) : local.Unset("TEMP");
        row.tmp != nullptr ? local.Set("TMP", row.tmp) : local.Unset("TMP");
        char buffer[260] = {};
        const char* found = FindTempDirectory(buffer);
        const std::string what = std::string("TEMP=") + (row.temp ? row.temp : "(unset)");
        if (row.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << what;
        } else {
            EXPECT_STREQ(found, row.expected) << what;
        }
    }
}

TEST_F(TempDirectoryTest, RelativeValueIsMadeAbsolute)
{
    const std::string work = WorkDir();
    // Creates sub as well, which the last row uses as its TMP.
    fs::create_directories(work + "/sub/tmp");
    const fs::path saved = fs::current_path();
    fs::current_path(work);
    struct Case {
        const char* temp;
        const char* tmp;
        std::string expected;
    };
    // The value is put behind the current directory and loses a trailing slash, but is not
    // otherwise tidied: "." gives the work directory followed by "/.". The last row shows that the
    // TMP fallback is made absolute too.
    const Case cases[] = {
        {"sub/tmp", nullptr, work + "/sub/tmp"},
        {"sub/tmp/", nullptr, work + "/sub/tmp"},
        {".", nullptr, work + "/."},
        {"no-such", "sub", work + "/sub"},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        local.Set("TEMP", row.temp);
        row.tmp != nullptr ? local.Set("TMP", row.tmp) : local.Unset("TMP");
        char buffer[260] = {};
        const char* found = FindTempDirectory(buffer);
        // A null result is turned into text first, because a std::string must not be built from a
        // null pointer.
        EXPECT_EQ(found != nullptr ? std::string(found) : "(none)", row.expected) << row.temp;
    }
    fs::current_path(saved);
}

// The value is cut to 124 characters first and quoted only if a blank is left in them. With both
// quotes and the terminating null that makes at most 127 bytes, which fits the 128-byte key.
TEST_F(TempDirectoryTest, DefaultKeyIsCutAndQuoted)
{
    const std::string longWord(130, 'k');
    // 130 characters with the blank at index 60, so it survives the cut: 124 characters remain and
    // the quotes make 126.
    const std::string longWithBlank = std::string(60, 'a') + " " + std::string(69, 'b');
    // The blank is at index 126, behind the cut, so the remaining 124 characters form one word and
    // get no quotes.
    const std::string blankBeyondCut = std::string(126, 'c') + " d";
    struct Case {
        const char* name;
        const char* value;  // null: not set
        std::string expected;
    };
    // An unset variable leaves the key as it was, while one set to an empty value empties it.
    const Case cases[] = {
        {"not set", nullptr, "unchanged"},
        {"one word", "0x12345678", "0x12345678"},
        {"two words", "First Last", "\"First Last\""},
        {"130 characters cut to 124", longWord.c_str(), longWord.substr(0, 124)},
        {"cut, then quoted", longWithBlank.c_str(), "\"" + longWithBlank.substr(0, 124) + "\""},
        {"blank only behind the cut", blankBeyondCut.c_str(), blankBeyondCut.substr(0, 124)},
        {"empty", "", ""},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        row.value != nullptr ? local.Set("PGPKWKEY", row.value) : local.Unset("PGPKWKEY");
        // One byte more than the key has. The fill character in that last byte must survive the
        // call, which shows a write past the end.
        char key[129];
        std::memset(key, '#', sizeof key);
        std::strcpy(key, "unchanged");
        ReadDefaultKey(DefaultKeyBuffer(key, kDefaultKeySize));
        EXPECT_EQ(std::string(key), row.expected) << row.name;
        EXPECT_EQ(key[128], '#') << row.name << ": wrote past the 128-byte key";
    }
}

class SettingsTest : public test::LibraryFixture {};

// Covers a file with some keys missing, then a file that does not exist; either way each missing
// setting takes its built-in default.
TEST_F(SettingsTest, MissingFileOrKeyGivesTheDefault)
{
    const std::string ini = TempPath("PGPKW.INI");
    // The lines try out the parsing: blanks around the equals sign and at the end of the value are
    // dropped, badsig matches in lower case, 100 characters are cut to 79, and BeginPGP under
    // [Other] is ignored, so its default appears.
    test::WriteFile(ini, "[General]\nPGPEXE=pgp\nGoodSig = gpg: Good signature from \nbadsig=Bad one\n"
                         "EndPGP=" +
                             std::string(100, 'e') + "\n[Other]\nBeginPGP=not this section\n");
    Settings read{};
    ReadSettings(read, ini.c_str());
    EXPECT_STREQ(read.pgpExe, "pgp");
    EXPECT_STREQ(read.pgpKwDos, "PGPKWDOS.EXE");
    EXPECT_STREQ(read.beginPgp, "-----BEGIN PGP MESSAGE");
    EXPECT_EQ(std::string(read.endPgp), std::string(79, 'e')) << "cut to the 80-byte buffer";
    EXPECT_STREQ(read.beginPgpKey, "-----BEGIN PGP PUBLIC KEY BLOCK-----");
    EXPECT_STREQ(read.endPgpKey, "-----END PGP PUBLIC KEY BLOCK-----");
    EXPECT_STREQ(read.goodSig, "gpg: Good signature from");
    EXPECT_STREQ(read.badSig, "Bad one") << "keys compared without regard to case";
    EXPECT_STREQ(read.noKeySig, "WARNING: Can't find the right public key");
    EXPECT_STREQ(read.beginPgpAdvise, "-----BEGIN PGPKW SIGNATURE ADVISORY-----");
    EXPECT_STREQ(read.endPgpAdvise, "-----END PGPKW SIGNATURE ADVISORY-----");
    EXPECT_STREQ(read.passPhraseTo, "PGPPASS");

    Settings missing{};
    ReadSettings(missing, TempPath("none.ini").c_str());
    Settings defaults{};
    ApplyDefaultSettings(defaults);
    // Pairs each setting from the missing file with its default. A new text setting is compared
    // only once it is added here.
    const std::pair<const char*, const char*> fields[] = {
        {missing.pgpExe, defaults.pgpExe},
        {missing.pgpKwDos, defaults.pgpKwDos},
        {missing.beginPgp, defaults.beginPgp},
        {missing.endPgp, defaults.endPgp},
        {missing.beginPgpKey, defaults.beginPgpKey},
        {missing.endPgpKey, defaults.endPgpKey},
        {missing.goodSig, defaults.goodSig},
        {missing.badSig, defaults.badSig},
        {missing.noKeySig, defaults.noKeySig},
        {missing.beginPgpAdvise, defaults.beginPgpAdvise},
        {missing.endPgpAdvise, defaults.endPgpAdvise},
        {missing.passPhraseTo, defaults.passPhraseTo},
    };
    for (const auto& [fromFile, fallback] : fields)
        EXPECT_STREQ(fromFile, fallback);
    // If both calls left their zeroed structures untouched, the loop above would still pass; these
    // literal values rule that out.
    EXPECT_STREQ(defaults.pgpExe, "PGP.EXE");
    EXPECT_STREQ(defaults.pgpKwDos, "PGPKWDOS.EXE");
}

// Reads the two settings files in the build's output directory, so they must have been generated
// before the test runs. If the first were missing, the default PGP.EXE would come back and the
// check of pgpExe would fail.
TEST_F(SettingsTest, BuildWritesThisPlatformsSettings)
{
    Settings built{};
    ReadSettings(built, PGPKW_BIN_DIR "/PGPKW.INI");
    EXPECT_STREQ(built.pgpExe, PGPKW_BIN_DIR "/kwpgp");
    EXPECT_STREQ(built.pgpKwDos, "pgpkwdos");
    // kwpgp speaks the built-in verdict texts.
    Settings defaults{};
    // The verdict texts are compared with the defaults rather than spelled out, so changing a
    // default without the built file, or the reverse, fails here.
    ApplyDefaultSettings(defaults);
    EXPECT_STREQ(built.goodSig, defaults.goodSig);
    EXPECT_STREQ(built.badSig, defaults.badSig);
    EXPECT_STREQ(built.noKeySig, defaults.noKeySig);

    Settings pgpgpg{};
    // The second settings file names a plain "pgp" without a directory and replaces the three
    // verdict texts with those of gpg.
    ReadSettings(pgpgpg, PGPKW_BIN_DIR "/PGPKW-pgpgpg.INI");
    EXPECT_STREQ(pgpgpg.pgpExe, "pgp");
    EXPECT_STREQ(pgpgpg.goodSig, "gpg: Good signature from");
    EXPECT_STREQ(pgpgpg.badSig, "gpg: BAD signature from");
    EXPECT_STREQ(pgpgpg.noKeySig, "gpg: Can't check signature: No public key");
    // Both PGP programs read the pass phrase from the PGPPASSFD pipe.
    EXPECT_STREQ(built.passPhraseTo, "PGPPASSFD");
    EXPECT_STREQ(pgpgpg.passPhraseTo, "PGPPASSFD");
}

}  // namespace
}  // namespace pgpkw
