// After the run: the job file is deleted (status 0) or holds the status
// text, and the launcher exits with the status's low byte.
#include "jobfile.h"
#include "support/launcher_fixture.h"

#include <filesystem>
#include <unistd.h>

namespace launchertest {
namespace {

using pgpkw::JobLine;

class StatusTest : public LauncherTest {
protected:
    // A job whose program is a batch file run through /bin/sh.
    JobLines BatchJob(const std::string& script) const
    {
        JobLines lines = DefaultJob();
        lines[static_cast<int>(JobLine::Program)] = scratch.Write("work/job.bat", script);
        return lines;
    }
};

TEST_F(StatusTest, StatusDecidesBetweenDeletingAndTheStatusText)
{
    struct Case {
        const char* variable;
        const char* value;
        std::optional<std::string> jobFile;  // nothing: deleted
        int exitCode;
    } cases[] = {
        {"FAKEPGP_EXIT", "0", std::nullopt, 0},
        {"FAKEPGP_EXIT", "1", "1", 1},
        {"FAKEPGP_EXIT", "2", "2", 2},
        {"FAKEPGP_EXIT", "255", "255", 255},
        // Killed by SIGINT: ended by Ctrl-C, status 0x100; its low byte is 0.
        {"FAKEPGP_SIGNAL", "2", "256", 0},
        {"FAKEPGP_SIGNAL", "15", "512", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        WriteJob(DefaultJob());
        env.Unset("FAKEPGP_EXIT");
        env.Unset("FAKEPGP_SIGNAL");
        env.Set(c.variable, c.value);
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(JobFile(), c.jobFile);
    }
}

TEST_F(StatusTest, LauncherOutlivesAnInterruptWhileTheProgramRuns)
{
    // As Ctrl-C under DOS ends the running program and not its parent, the
    // launcher stays to report the status. The shell of the batch file is
    // the launcher's child.
    WriteJob(BatchJob("kill -INT $PPID\nexit 3\n"));
    ProcessResult result = Run();
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(JobFile(), "3");
}

TEST_F(StatusTest, ProgramThatCannotStartLeavesMinusOne)
{
    struct Case {
        const char* what;
        const char* content;
        mode_t mode;
        const char* errorText;
    } cases[] = {
        {"no execute bit", "#!/bin/sh\n", 0644, "Permission denied"},
        {"not a program", "plain text\n", 0755, "Exec format error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobLines lines = DefaultJob();
        lines[static_cast<int>(JobLine::Program)] = scratch.Write("work/pgp", c.content, c.mode);
        WriteJob(lines);
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, 255);
        EXPECT_EQ(result.err, Message("spawn", c.errorText));
        EXPECT_EQ(JobFile(), "-1");
    }
}

TEST_F(StatusTest, JobFileWhoseNameAnotherFileTookIsNotDeletedAndIsReported)
{
    // The program puts a directory that holds a file in the job file's place,
    // keeping the job file under another name: what is at the name now is
    // not the launcher's to delete.
    std::string job = JobText(
        BatchJob("mv \"$TEMP/KW000001\" \"$TEMP/kept\" && mkdir \"$TEMP/KW000001\" && : > \"$TEMP/KW000001/x\"\n"));
    WriteJob(job);
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, Message("tempfile", "Operation not permitted"));
    EXPECT_TRUE(std::filesystem::is_directory(tempDir + "/" + kJobName));
    // The job file holds the status 0, for the library that reads it
    // through the descriptor it made it with.
    EXPECT_EQ(JobFile("kept"), "0");
}

TEST_F(StatusTest, JobFileInAReadOnlyTempDirectoryIsReported)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes files in read-only directories";
    WriteJob(BatchJob("chmod a-w \"$TEMP\"\n"));
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, Message("tempfile", "Permission denied"));
    EXPECT_TRUE(JobFile());
}

TEST_F(StatusTest, StatusTextThatCannotBeWrittenIsReported)
{
    // Otherwise the library would find no job file and read status 0, success.
    WriteJob(BatchJob("rm \"$TEMP/KW000001\" && mkdir \"$TEMP/KW000001\"\nexit 3\n"));
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, Message("tempfile", "Operation not permitted"));
}

}  // namespace
}  // namespace launchertest
