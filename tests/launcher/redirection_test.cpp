// Standard input, output and error of the program: files, the null device,
// or the launcher's own handles.
#include "jobfile.h"
#include "support/launcher_fixture.h"

#include <filesystem>

namespace launchertest {
namespace {

using pgpkw::JobLine;

class RedirectionTest : public LauncherTest {
protected:
    RedirectionTest()
    {
        options.inputFile = scratch.Write("launcher-input", "the launcher's own input\n");
        env.Set("FAKEPGP_COPY_STDIN", "1");
        env.Set("FAKEPGP_STDOUT", "output of PGP\\n");
        env.Set("FAKEPGP_STDERR", "messages of PGP\\n");
    }

    JobLines Job(const std::string& input, const std::string& output, const std::string& error) const
    {
        JobLines lines = DefaultJob();
        lines[static_cast<int>(JobLine::Input)] = input;
        lines[static_cast<int>(JobLine::Output)] = output;
        lines[static_cast<int>(JobLine::Error)] = error;
        return lines;
    }
};

TEST_F(RedirectionTest, ExistingFilesAreReadAndAppendedTo)
{
    std::string input = scratch.Write("work/message.txt", "the message\n");
    std::string output = scratch.Write("work/out.txt", "old output\n");
    std::string capture = scratch.Write("work/capture.txt", "old messages\n");
    WriteJob(Job(input, output, capture));
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(output), "old output\noutput of PGP\nthe message\n");
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(capture), "old messages\nmessages of PGP\n");
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(input), "the message\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // The launcher's duplicates of its handles do not reach the program.
    EXPECT_EQ(OnlyRecord().openHandles, (std::vector<int>{0, 1, 2}));
}

TEST_F(RedirectionTest, MissingOutputFilesAreCreated)
{
    WriteJob(Job("", "out.txt", "capture.txt"));
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Relative paths are taken from the current directory.
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(workDir + "/out.txt"), "output of PGP\nthe launcher's own input\n");
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(workDir + "/capture.txt"), "messages of PGP\n");
}

TEST_F(RedirectionTest, NulIsTheNullDeviceAndNoFileIsCreated)
{
    std::string output = workDir + "/out.txt";
    std::string capture = workDir + "/capture.txt";
    struct Case {
        JobLines lines;
        std::optional<std::string> output, capture;  // nothing: the file must not exist
    } cases[] = {
        {Job("nul", "nul", "nul"), std::nullopt, std::nullopt},
        {Job("nul", output, capture), "output of PGP\n", "messages of PGP\n"},
        {Job("", "nul", capture), std::nullopt, "messages of PGP\n"},
        {Job("", output, "nul"), "output of PGP\nthe launcher's own input\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[2] + " | " + c.lines[3] + " | " + c.lines[5]);
        std::filesystem::remove(output);
        std::filesystem::remove(capture);
        WriteJob(c.lines);
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(pgpkw::test::ReadFileIfPresent(output), c.output);
        EXPECT_EQ(pgpkw::test::ReadFileIfPresent(capture), c.capture);
        for (const char* name : {"nul", "NUL", "Nul"})
            EXPECT_FALSE(std::filesystem::exists(workDir + "/" + name)) << name;
    }
}

// Only the bare "nul" that the library writes is the null device: a file that
// is merely called so is read and written as the file it is.
TEST_F(RedirectionTest, FilesMerelyCalledNulAreFiles)
{
    for (const char* name : {"Nul.txt", "NUL", "nul.dat"}) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(workDir);
        std::filesystem::create_directories(workDir + "/sub");
        std::string input = scratch.Write(std::string("work/") + name, "the mail\n");
        std::string output = workDir + "/sub/" + name;
        std::string capture = workDir + "/sub/nul";
        WriteJob(Job(input, output, capture));
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(pgpkw::test::ReadFileIfPresent(output), "output of PGP\nthe mail\n");
        EXPECT_EQ(pgpkw::test::ReadFileIfPresent(capture), "messages of PGP\n");
    }
}

TEST_F(RedirectionTest, EmptyLinesLeaveTheLaunchersOwnHandles)
{
    WriteJob(Job("", "", ""));
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "output of PGP\nthe launcher's own input\n");
    EXPECT_EQ(result.err, "messages of PGP\n");
}

TEST_F(RedirectionTest, LauncherStartedWithoutStandardOutputStillRedirectsIt)
{
    // Otherwise the output file would be opened as handle 1 itself, and
    // closing the opened handle after forcing it would close standard output.
    options.closeStandardOutput = true;
    WriteJob(Job("nul", workDir + "/out.txt", ""));
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(workDir + "/out.txt"), "output of PGP\n");
}

TEST_F(RedirectionTest, HandlesAreRestoredBeforeTheLaunchersMessages)
{
    // The program cannot start; the message for "spawn" comes after the
    // restore, so it reaches the launcher's standard error, not the capture.
    std::string capture = scratch.Write("work/capture.txt", "");
    std::string program = scratch.Write("work/pgp", "not runnable", 0644);
    JobLines lines = Job("", workDir + "/out.txt", capture);
    lines[static_cast<int>(JobLine::Program)] = program;
    WriteJob(lines);
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.err, Message("spawn", "Permission denied"));
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(capture), "");
}

}  // namespace
}  // namespace launchertest
