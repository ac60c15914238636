// Failures after the wipe (exit codes 68 to 73): the job file holds zero
// bytes, as long as before, and the program never runs.
#include "jobfile.h"
#include "support/launcher_fixture.h"

#include <filesystem>

namespace launchertest {
namespace {

using pgpkw::JobLine;

// Each test spoils one or more lines of the default job and hands it to ExpectStop, which runs the
// launcher and checks the exit code, the whole error text, that no program left a record, and the
// wiped job file.
class AfterWipeTest : public LauncherTest {
protected:
    // The default job with one line changed.
    static JobLines JobWith(JobLine line, const std::string& text)
    {
        JobLines lines = DefaultJob();
        // The enumerator's value is the line's index in the job, so the order of JobLine has to
        // match the order of the lines.
        lines[static_cast<int>(line)] = text;
        return lines;
    }

    void ExpectStop(const JobLines& lines, int exitCode, const std::string& message)
    {
        // The text is kept because its length is needed after the run, when the file no longer
        // shows what it held.
        std::string text = JobText(lines);
        WriteJob(text);
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, exitCode);
        EXPECT_EQ(result.err, message);
        EXPECT_TRUE(Records().empty()) << "the program ran";
        // Built by count, since a literal of zero bytes would end at the first one. Equality also
        // catches a file that was cut short or removed.
        EXPECT_EQ(JobFile(), std::string(text.size(), '\0')) << "the job file was not wiped";
    }
};

TEST_F(AfterWipeTest, ProgramMissing)
{
    std::string missing = workDir + "/pgp";
    ExpectStop(JobWith(JobLine::Program, missing), 68, Message(missing, "No such file or directory"));
}

TEST_F(AfterWipeTest, ProgramLineEmpty)
{
    ExpectStop(JobWith(JobLine::Program, ""), 68, Message("", "No such file or directory"));
}

TEST_F(AfterWipeTest, InputCannotBeOpened)
{
    std::string missing = workDir + "/message.txt";
    ExpectStop(JobWith(JobLine::Input, missing), 69, Message(missing, "No such file or directory"));
    // On Linux a directory can be opened for reading alone, so a plain read-only open would not
    // give this error.
    ExpectStop(JobWith(JobLine::Input, workDir), 69, Message(workDir, "Is a directory"));
}

TEST_F(AfterWipeTest, OutputCannotBeCreated)
{
    // The folders must be missing too: a missing file in an existing folder would simply be
    // created.
    std::string unreachable = workDir + "/no/such/folder/out.txt";
    ExpectStop(JobWith(JobLine::Output, unreachable), 71, Message(unreachable, "No such file or directory"));
    ExpectStop(JobWith(JobLine::Output, workDir), 71, Message(workDir, "Is a directory"));
}

TEST_F(AfterWipeTest, ErrorCannotBeCreated)
{
    std::string unreachable = workDir + "/no/such/folder/capture.txt";
    ExpectStop(JobWith(JobLine::Error, unreachable), 73, Message(unreachable, "No such file or directory"));
}

TEST_F(AfterWipeTest, StandardHandleCannotBeDuplicated)
{
    // Handles 0 to 2 and the opened file fill a table of four; the duplicate
    // of the standard handle finds no room.
    options.openFileLimit = 4;
    struct Case {
        JobLine line;
        int exitCode;
    } cases[] = {{JobLine::Input, 69}, {JobLine::Output, 71}, {JobLine::Error, 73}};
    // The file exists, so opening it succeeds as descriptor 3, and it is the duplicate that fails,
    // with a message that still names the file.
    std::string file = scratch.Write("work/file.txt", "text");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        ExpectStop(JobWith(c.line, file), c.exitCode, Message(file, "Too many open files"));
    }
}

TEST_F(AfterWipeTest, LaterRedirectionFailsAfterEarlierOnesWereMade)
{
    // Input and output must both work for the run to get past codes 69 and 71 and fail at the
    // error line with 73.
    std::string input = scratch.Write("work/in.txt", "message");
    std::string output = workDir + "/out.txt";
    std::string unreachable = workDir + "/no/such/folder/capture.txt";
    JobLines lines = DefaultJob();
    lines[static_cast<int>(JobLine::Input)] = input;
    lines[static_cast<int>(JobLine::Output)] = output;
    lines[static_cast<int>(JobLine::Error)] = unreachable;
    // The message still reaches the launcher's own standard error.
    ExpectStop(lines, 73, Message(unreachable, "No such file or directory"));
    // An empty file, as opposed to none, shows that output is opened before error and is left
    // behind when the later step fails.
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(output), "") << "the output file was created by its redirection";
}

}  // namespace
}  // namespace launchertest
