// File helpers: path classes and the unique temporary files.
#include "files/tempfile.h"
#include "files/pathclass.h"
#include "library/support/library_fixture.h"
#include "files/scopedtemp.h"
#include "win16/testctl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace pgpkw {
namespace {

// Runs path classification and temp-file creation against real files, links and folders, then
// judges them by the returned values, by what is left on disk and by the warning boxes the win16
// layer recorded. Classification needs only a prepared work folder. The temp-file tests also
// depend on a fixed task identifier, because it makes the generated names predictable. With that,
// a test can occupy chosen names beforehand and check which candidate comes next and that files
// already there keep their content.
class ClassifyPathTest : public test::LibraryFixture {};

TEST_F(ClassifyPathTest, Table)
{
    const std::string dir = WorkDir();
    test::WriteFile(dir + "/PGP.EXE", "", 0755);
    test::WriteFile(dir + "/owner-only", "", 0700);
    test::WriteFile(dir + "/others-only", "", 0655);  // execute for group and others, not the owner
    test::WriteFile(dir + "/PGP.DLL", "", 0644);
    test::WriteFile(dir + "/PGP.EX?", "", 0755);
    test::WriteFile(dir + "/star*", "", 0755);
    fs::create_symlink(dir + "/PGP.EXE", dir + "/link-to-exe");
    // The FIFO carries execute bits, so a check of the mode alone would call it executable; the
    // expected Unusable has to come from its file type.
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0755), 0);

    struct Case {
        std::string path;
        PathClass expected;
    };
    const Case cases[] = {
        {dir + "/PGP.EXE", PathClass::Executable},
        {dir + "/owner-only", PathClass::Executable},
        {dir + "/others-only", PathClass::Unusable},
        {dir + "/PGP.DLL", PathClass::Unusable},
        {dir + "/link-to-exe", PathClass::Executable},
        {dir, PathClass::Directory},
        {dir + "/", PathClass::Directory},
        {"/", PathClass::Directory},
        {"/dev/null", PathClass::Unusable},  // a character device
        {dir + "/fifo", PathClass::Unusable},
        {dir + "/missing", PathClass::Unusable},
        {"", PathClass::Unusable},
        // Wildcards are refused even where a file of that very name exists.
        {dir + "/PGP.EX?", PathClass::Unusable},
        {dir + "/star*", PathClass::Unusable},
    };
    for (const Case& row : cases)
        EXPECT_EQ(ClassifyPath(row.path.c_str()), row.expected) << row.path;
}

class MakeTempFileTest : public test::LibraryFixture {
protected:
    // The task identifier supplies the digits of the generated names, so 615 makes them end in
    // 00615, as Candidate() spells them.
    void SetUp() override
    {
        LibraryFixture::SetUp();
        win16::test::SetCurrentTaskId(615);
    }
    void TearDown() override
    {
        for (const std::string& name : TempFiles())
            fs::remove(TempPath(name));
        LibraryFixture::TearDown();
    }

    // Candidate('a') gives KWa00615: two fixed letters, the place that varies, and the task
    // identifier padded to five digits.
    static std::string Candidate(char first) { return std::string("KW") + first + "00615"; }
};

TEST_F(MakeTempFileTest, NamesTheTwentySevenCandidatesInOrder)
{
    const std::string letters = "0abcdefghijklmnopqrstuvwxyz";
    // The files stay on disk between rounds, so each call finds all earlier names taken. The third
    // round meets KW000615 and KWa00615 and has to settle on KWb00615.
    for (char first : letters) {
        char out[260];
        ASSERT_EQ(MakeTempFile(g_state.tempDirectory, out, g_state.hostWindow), out);
        EXPECT_EQ(std::string(out), TempPath(Candidate(first)));
        // lstat reports on the name itself, so a symbolic link there would fail the regular-file
        // check instead of being judged by its target.
        struct stat status;
        ASSERT_EQ(::lstat(out, &status), 0) << out;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << out;
        EXPECT_EQ(status.st_size, 0) << out;
        // The mask keeps the set-id and sticky bits as well, so the mode must be exactly read and
        // write for the owner.
        EXPECT_EQ(status.st_mode & 07777, 0600u) << out;
    }
    test::ExpectBoxes({});
}

TEST_F(MakeTempFileTest, TaskIdentifierFillsFiveDigitsBehindTheFirstPlace)
{
    struct Case {
        HTASK task;
        const char* first;
        const char* second;
    };
    // 7 shows the padding with zeros and 65535 fills all five digits. The identifiers differ from
    // row to row, so files left by one row do not occupy the names of the next.
    const Case cases[] = {{615, "KW000615", "KWa00615"}, {65535, "KW065535", "KWa65535"}, {7, "KW000007", "KWa00007"}};
    for (const Case& row : cases) {
        win16::test::SetCurrentTaskId(row.task);
        char out[260];
        MakeTempFile(g_state.tempDirectory, out, g_state.hostWindow);
        EXPECT_EQ(std::string(out), TempPath(row.first));
        MakeTempFile(g_state.tempDirectory, out, g_state.hostWindow);
        EXPECT_EQ(std::string(out), TempPath(row.second));
    }
}

TEST_F(MakeTempFileTest, LinkAtTheFirstNameIsNeitherFollowedNorChanged)
{
    const std::string target = WorkDir() + "/target";
    test::WriteFile(target, "precious");
    const std::string dangling = WorkDir() + "/would-be-created";
    // One link leads to an existing file and the other to nothing. A check that follows links
    // would take the dangling one for a free name, and creating through it would make a file at
    // its target.
    fs::create_symlink(target, TempPath(Candidate('0')));
    fs::create_symlink(dangling, TempPath(Candidate('a')));

    char out[260];
    MakeTempFile(g_state.tempDirectory, out, g_state.hostWindow);
    // Both links count as taken names, so the third candidate is the first free one.
    EXPECT_EQ(std::string(out), TempPath(Candidate('b')));
    EXPECT_TRUE(fs::is_symlink(TempPath(Candidate('0'))));
    EXPECT_EQ(test::ReadFile(target), "precious");
    EXPECT_FALSE(fs::exists(dangling)) << "created through a dangling link";
    test::ExpectBoxes({});
}

TEST_F(MakeTempFileTest, AllNamesTakenWarnsAndLeavesEveryFileAlone)
{
    const std::string letters = "0abcdefghijklmnopqrstuvwxyz";
    for (char first : letters)
        test::WriteFile(TempPath(Candidate(first)), std::string("owner ") + first);

    // The sentinel shows that the buffer is really emptied on failure and not just left as the
    // caller passed it.
    char out[260] = "sentinel";
    EXPECT_EQ(MakeTempFile(g_state.tempDirectory, out, g_state.hostWindow), out);
    // The warning names the last candidate tried, and there is one box for the whole search, not
    // one for each taken name.
    test::ExpectBoxes({{HostWindow(), TempPath(Candidate('z')) + ": File exists\n", "PGP Interface", 0x30}});
    // No name of another's file is handed out for opening or deleting.
    EXPECT_STREQ(out, "");
    for (char first : letters)
        EXPECT_EQ(test::ReadFile(TempPath(Candidate(first))), std::string("owner ") + first);
}

// A temp folder whose path fits but whose "KW" names do not: the cut name
// would be another file's (the same for every temp file of the call).
TEST_F(MakeTempFileTest, NameThatDoesNotFitIsRefusedAndNoFileOfThatNameIsTouched)
{
    // A name adds nine characters, the slash and eight more, and the buffer holds 259 before its
    // terminator. 251 + 9 = 260 is the first length that does not fit; at 258 only the slash still
    // does.
    for (std::size_t length = 251; length <= 258; ++length) {
        SCOPED_TRACE(length);
        // Folders of at most 200 characters each, down to `length` in all.
        std::string directory = TempDir();
        while (directory.size() < length) {
            // The 1 taken off is for the slash. From a 20-character start to 251, the first step
            // is 200 and gives 221 characters, the second is 29 and gives 251. With a single
            // character left the minimum step would overshoot, which the length assertion below
            // catches.
            std::size_t step = std::min<std::size_t>(200, length - directory.size() - 1);
            directory += "/" + std::string(std::max<std::size_t>(step, 1), 'd');
        }
        ASSERT_EQ(directory.size(), length);
        fs::create_directories(directory);
        // Keeps what a 260-byte buffer would hold of the long name: length 251 leaves KWXXXXX
        // behind the slash, 256 leaves KW, and 258 leaves nothing.
        std::string cut = (directory + "/KWXXXXXX").substr(0, 259);
        const std::string precious = WorkDir() + "/precious";
        // With 258 characters the cut name is the folder itself.
        const bool fileAtCut = cut.back() != '/';
        for (bool asLink : {false, true}) {
            win16::ClearUiRecords();
            test::WriteFile(precious, "the user's own");
            if (fileAtCut) {
                // Removing a link takes away the link itself and not the file it points to, so the
                // previous round's entry can go whichever kind it was.
                fs::remove(cut);
                if (asLink)
                    fs::create_symlink(precious, cut);
                else
                    test::WriteFile(cut, "another's file");
            }
            std::strcpy(g_state.tempDirectory, directory.c_str());
            {
                // The inner scope ends the object's life before the checks below, so they also
                // cover its destruction: with an empty path it must not delete the file at the cut
                // name.
                ScopedTempFile temp(g_state.tempDirectory, g_state.hostWindow);
                EXPECT_STREQ(temp.Path(), "");
                char out[260] = "sentinel";
                EXPECT_EQ(MakeTempFile(g_state.tempDirectory, out, g_state.hostWindow), out);
                EXPECT_STREQ(out, "");
            }
            // One box comes from the scoped object and one from the direct call.
            EXPECT_EQ(win16::ShownBoxes().size(), 2u);
            for (const win16::BoxRecord& box : win16::ShownBoxes())
                EXPECT_NE(box.text.find(": File name too long\n"), std::string::npos) << box.text;
            EXPECT_EQ(test::ReadFile(precious), "the user's own");
            if (fileAtCut && asLink) {
                EXPECT_TRUE(fs::is_symlink(cut));
            } else if (fileAtCut) {
                EXPECT_EQ(test::ReadFile(cut), "another's file");
            }
        }
        if (fileAtCut)
            fs::remove(cut);
        std::strcpy(g_state.tempDirectory, TempDir().c_str());
    }
}

TEST_F(MakeTempFileTest, GivenDirectoryIsUsed)
{
    const std::string dir = WorkDir();
    char out[260];
    MakeTempFile(dir.c_str(), out, g_state.hostWindow);
    EXPECT_EQ(std::string(out), dir + "/KW000615");
    EXPECT_TRUE(fs::is_regular_file(out));
    // The directory argument decides the place; nothing may appear in the fixture's temp folder.
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MakeTempFileTest, FailedCreationWarnsAndStillReturnsThePath)
{
    const std::string missing = TempPath("missing-dir");
    test::WriteFile(TempPath("plain-file"), "x");
    struct Case {
        std::string directory;
        std::string error;
    };
    const Case cases[] = {
        {missing, "No such file or directory"},
        {TempPath("plain-file"), "Not a directory"},
    };
    for (const Case& row : cases) {
        win16::ClearUiRecords();
        char out[260];
        // Unlike the case of all names taken, an error of the folder itself leaves the first
        // candidate's path in the buffer. The search does not go on to the other letters, so a
        // single box appears.
        EXPECT_EQ(MakeTempFile(row.directory.c_str(), out, g_state.hostWindow), out);
        EXPECT_EQ(std::string(out), row.directory + "/KW000615");
        test::ExpectBoxes({{HostWindow(), row.directory + "/KW000615: " + row.error + "\n", "PGP Interface", 0x30}});
    }
}

TEST_F(MakeTempFileTest, BeforeFormInitTheWarningHasNoOwner)
{
    // A zero window is passed through as the owner, and the warning is still shown.
    g_state.hostWindow = 0;
    char out[260];
    MakeTempFile(TempPath("missing").c_str(), out, g_state.hostWindow);
    ASSERT_EQ(win16::ShownBoxes().size(), 1u);
    EXPECT_EQ(win16::ShownBoxes()[0].owner, 0);
}

}  // namespace
}  // namespace pgpkw
