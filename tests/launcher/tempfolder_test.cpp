// Files in the temp folder, which others may be able to write: the launcher
// opens the job file and the job's temp files only as the user's own regular
// files, never through a symbolic link or a second link, and leaves whatever
// stands there otherwise untouched.
#include "jobfile.h"
#include "support/launcher_fixture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace launchertest {
namespace {

class TempFolderTest : public LauncherTest {
protected:
    TempFolderTest() { precious = scratch.Write("work/precious", "the user's own"); }
    std::string precious;
};

// A copy of `target` at `at` that belongs to "nobody" (only root can give a
// file away).
void CopyForAnotherUser(const std::string& target, const std::string& at)
{
    fs::copy_file(target, at);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown(at.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << std::strerror(errno);
}

TEST_F(TempFolderTest, JobFileThatIsALinkHasASecondLinkOrIsAnotherUsersIsNotRead)
{
    const std::string job = JobText(DefaultJob());
    struct Case {
        const char* name;
        void (*make)(const std::string& target, const std::string& at);
        const char* text;
    };
    const Case cases[] = {
        {"symbolic link", [](const std::string& target, const std::string& at) { fs::create_symlink(target, at); },
         "Too many levels of symbolic links"},
        {"second link", [](const std::string& target, const std::string& at) { fs::create_hard_link(target, at); },
         "Operation not permitted"},
        {"another user's", CopyForAnotherUser, "Operation not permitted"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.make == CopyForAnotherUser && ::geteuid() != 0)
            continue;  // only root can give a file away
        scratch.Write("work/precious", job);
        fs::remove(tempDir + "/" + kJobName);
        row.make(precious, tempDir + "/" + kJobName);
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, 66);
        EXPECT_EQ(result.err, Message(tempDir + "/" + kJobName, row.text));
        EXPECT_EQ(pgpkw::test::ReadFileIfPresent(precious), job) << "the file behind the name was changed";
        EXPECT_TRUE(Records().empty());
    }
}

// A FIFO in a temp file's place is refused at once: opening it would wait for
// its other end, and the library waits for the launcher without a limit.
TEST_F(TempFolderTest, TempFileOfTheJobThatIsALinkAFifoAnotherUsersOrMissingIsNotOpened)
{
    enum class Put { Link, SecondLink, Fifo, AnotherUsers, Nothing };  // links to the user's file
    struct Case {
        const char* name;
        pgpkw::JobLine line;
        Put put;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        {"capture file a link", pgpkw::JobLine::Error, Put::Link, 73, "Too many levels of symbolic links"},
        {"capture file a second link", pgpkw::JobLine::Error, Put::SecondLink, 73, "Operation not permitted"},
        {"capture file a FIFO", pgpkw::JobLine::Error, Put::Fifo, 73, "No such device or address"},
        {"capture file another user's", pgpkw::JobLine::Error, Put::AnotherUsers, 73, "Operation not permitted"},
        {"capture file missing", pgpkw::JobLine::Error, Put::Nothing, 73, "No such file or directory"},
        {"input a link", pgpkw::JobLine::Input, Put::Link, 69, "Too many levels of symbolic links"},
        {"input a FIFO", pgpkw::JobLine::Input, Put::Fifo, 69, "Operation not permitted"},
        {"output a link", pgpkw::JobLine::Output, Put::Link, 71, "Too many levels of symbolic links"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.put == Put::AnotherUsers && ::geteuid() != 0)
            continue;  // only root can give a file away
        const std::string name = tempDir + "/KW0cap01";
        fs::remove(name);
        if (row.put == Put::Link)
            fs::create_symlink(precious, name);
        if (row.put == Put::SecondLink)
            fs::create_hard_link(precious, name);
        if (row.put == Put::AnotherUsers)
            CopyForAnotherUser(precious, name);
        if (row.put == Put::Fifo) {
            ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        }
        JobLines lines = DefaultJob();
        lines[static_cast<int>(row.line)] = name;
        WriteJob(lines);
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, row.exitCode);
        EXPECT_EQ(result.err, Message(name, row.text));
        EXPECT_EQ(pgpkw::test::ReadFileIfPresent(precious), "the user's own");
        EXPECT_FALSE(row.put == Put::Nothing && fs::exists(name)) << "created";
        EXPECT_TRUE(Records().empty());
    }
}

TEST_F(TempFolderTest, FilesThatAreNotTheLibrarysTempFilesAreOpenedAsBefore)
{
    // The host's own output file may be created, and may be a link, outside
    // the temp folder or inside it under a name of the host's.
    const std::string link = tempDir + "/output-link";
    fs::create_symlink(precious, link);
    JobLines lines = DefaultJob();
    lines[static_cast<int>(pgpkw::JobLine::Output)] = link;
    lines[static_cast<int>(pgpkw::JobLine::Error)] = workDir + "/new-capture";
    WriteJob(lines);
    env.Set("FAKEPGP_STDOUT", "more");
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(precious), "the user's ownmore");
    EXPECT_TRUE(fs::exists(workDir + "/new-capture"));
}

}  // namespace
}  // namespace launchertest
