// Reading and wiping the job file: line ends, short and over-long jobs, and
// the zero bytes that the program finds in the job file while it runs.
#include "jobfile.h"
#include "support/launcher_fixture.h"

#include <filesystem>
#include <random>

namespace launchertest {
namespace {

using pgpkw::JobLine;

// Runs the launcher on job files of unusual length, line ends or content. The exit code tells
// where it stopped, the record shows what the program received, and the job file and work folder
// show what was left behind.
class JobFileTest : public LauncherTest {
protected:
    std::vector<std::string> WorkFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(workDir))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted to compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    static JobLines JobWith(JobLine line, const std::string& text)
    {
        JobLines lines = DefaultJob();
        lines[static_cast<int>(line)] = text;
        return lines;
    }
};

TEST_F(JobFileTest, WhileTheProgramRunsTheJobFileHoldsZeroBytesOfItsLength)
{
    env.Set("FAKEPGP_CAT_FILE", tempDir + "/" + kJobName);
    // After exit code 0 the launcher deletes the job file; with 1 it stays, so its final content
    // can be read below.
    env.Set("FAKEPGP_EXIT", "1");
    // The sizes lie on both sides of 512 and reach 1024, where a wipe done in blocks could miss
    // bytes or lengthen the file.
    for (std::size_t size : {300u, 511u, 512u, 513u, 1000u, 1024u}) {
        SCOPED_TRACE(size);
        std::filesystem::remove(scratch / "record");
        // Whatever follows the six lines is not read, but wiped all the same.
        std::string text = JobText(DefaultJob());
        text.resize(size, 'x');
        WriteJob(text);
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(OnlyRecord().catFile, std::string(size, '\0'));
        EXPECT_EQ(JobFile(), "1");
    }
}

TEST_F(JobFileTest, EmptyJobFileStaysEmptyAndHasNoProgram)
{
    WriteJob(std::string());
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 68);
    EXPECT_EQ(result.err, Message("", "No such file or directory"));
    EXPECT_EQ(JobFile(), "");
}

TEST_F(JobFileTest, LinesEndedByLineFeedAloneReadTheSame)
{
    for (const char* lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        std::filesystem::remove(scratch / "record");
        // The launcher appends to an output file that exists, so the first round's "result" would
        // still stand before the second's.
        std::filesystem::remove(workDir + "/out.txt");
        JobLines lines = JobWith(JobLine::Output, workDir + "/out.txt");
        lines[static_cast<int>(JobLine::Extra)] = "\"first id\"";
        WriteJob(JobText(lines, lineEnd));
        env.Set("FAKEPGP_STDOUT", "result");
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(OnlyRecord().arguments, (std::vector<std::string>{"+bat", "-f", "first id"}));
        EXPECT_EQ(pgpkw::test::ReadFileIfPresent(workDir + "/out.txt"), "result");
    }
}

TEST_F(JobFileTest, JobOfThreeLinesRunsWithoutTheMissingOnes)
{
    std::string input = scratch.Write("work/in.txt", "message");
    // Only program, options and input are given. The missing output and error lines count as
    // empty, which leaves the launcher's own streams in place.
    WriteJob(std::string(FAKEPGP_PATH) + "\r\n+bat -f\r\n" + input + "\r\n");
    env.Set("FAKEPGP_COPY_STDIN", "1");
    env.Set("FAKEPGP_STDERR", "note");
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(OnlyRecord().arguments, (std::vector<std::string>{"+bat", "-f"}));
    EXPECT_EQ(result.out, "message");
    EXPECT_EQ(result.err, "note");
}

TEST_F(JobFileTest, PathOf259CharactersIsReadWholeDespiteItsCrLf)
{
    std::filesystem::copy_file(FAKEPGP_PATH, workDir + "/pgp");
    std::string program;
    // 128 times "./" makes 256 characters and "pgp" the last 3; with CR LF the line takes 261
    // bytes. The path is relative, so the copy in the work folder is what runs.
    while (program.size() < 259 - 3)
        program += "./";
    program += "pgp";
    ASSERT_EQ(program.size(), 259u);
    WriteJob(JobWith(JobLine::Program, program));
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(JobFileTest, OverlongExtraLineKeepsTheLinesAfterItInPlace)
{
    // Refused for its length, but its rest does not become the capture path.
    JobLines lines = JobWith(JobLine::Extra, std::string(200, 'r'));
    lines[static_cast<int>(JobLine::Error)] = workDir + "/capture.txt";
    WriteJob(lines);
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.err, Message("spawn", "Arg list too long"));
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"capture.txt"});
    // The result -1 goes into the job file as text, while the exit status keeps only its low eight
    // bits, 255.
    EXPECT_EQ(JobFile(), "-1");
}

TEST_F(JobFileTest, OverlongPathIsNeverOpenedCut)
{
    // Cut after 260 characters, the path would name the program "outf" in
    // the work folder.
    std::string dots;
    for (int i = 0; i < 128; ++i)
        dots += "./";
    // The whole path has 256 + 7 + 50 = 313 characters; its first 260 are the 256 of dots and
    // slashes plus "outf".
    std::string path = dots + "outfile" + std::string(50, 'X');
    std::string cut = path.substr(0, 260);
    struct Case {
        JobLine line;
        int exitCode;
    } cases[] = {{JobLine::Program, 68}, {JobLine::Input, 69}, {JobLine::Output, 71}, {JobLine::Error, 73}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        // Each case gets a fresh runnable copy: a cut program path would run it, and a cut output
        // or error path would append to it and change its size.
        std::filesystem::copy_file(FAKEPGP_PATH, workDir + "/outf", std::filesystem::copy_options::overwrite_existing);
        WriteJob(JobWith(c.line, path));
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, c.exitCode);
        // The message is cut to its 256-byte buffer.
        EXPECT_EQ(result.err, Message(cut, "File name too long").substr(0, 255));
        EXPECT_TRUE(Records().empty());
        EXPECT_EQ(WorkFiles(), std::vector<std::string>{"outf"});
        EXPECT_EQ(std::filesystem::file_size(workDir + "/outf"), std::filesystem::file_size(FAKEPGP_PATH));
    }
}

TEST_F(JobFileTest, BinaryGarbageIsRefusedWithoutHarm)
{
    // The fixed seed gives the same bytes on every run, so the expected exit code does not depend
    // on chance.
    std::mt19937 random(20240601);
    std::string garbage(3000, '\0');
    for (char& byte : garbage)
        byte = static_cast<char>(random());
    WriteJob(garbage);
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 68);
    EXPECT_TRUE(Records().empty());
    // The job is wiped although no program ran, and after a 68 no exit code is written over the
    // 3000 zero bytes.
    EXPECT_EQ(JobFile(), std::string(garbage.size(), '\0'));
}

}  // namespace
}  // namespace launchertest
