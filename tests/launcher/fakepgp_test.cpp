// The stand-in PGP itself, on which the tests of every folder rely: its
// settings, its script file and its record.
#include "fakepgp/fakepgp_record.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/child_environment.h"

#include <gtest/gtest.h>

namespace launchertest {
namespace {

class FakePgpTest : public ::testing::Test {
protected:
    ProcessResult Run(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> argv{FAKEPGP_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Launch(argv, env, options);
    }

    pgpkw::test::ScratchDir scratch;
    ChildEnvironment env;
    ProcessRequest options = DefaultOptions();
};

TEST_F(FakePgpTest, WritesItsTextsAndFilesInOrderAndExitsAsTold)
{
    // The length is given because a plain literal would end at the zero byte: 5 letters, 4 control
    // bytes and " end" make 13.
    std::string binary("bytes\0\r\n\x1a end", 13);
    env.Set("FAKEPGP_STDOUT", "line one\\nA\\x42\\tC\\\\");
    env.Set("FAKEPGP_STDERR", "warning\\r\\n");
    env.Set("FAKEPGP_STDOUT_FILE", scratch.Write("out.bin", binary));
    env.Set("FAKEPGP_STDERR_FILE", scratch.Write("err.txt", "file text"));
    env.Set("FAKEPGP_COPY_STDIN", "1");
    env.Set("FAKEPGP_SLEEP_MS", "1");
    env.Set("FAKEPGP_EXIT", "7");
    options.inputFile = scratch.Write("in.txt", " and input");
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 7);
    // The order is fixed: the text, then the file's bytes unchanged, then the copied input.
    EXPECT_EQ(result.out, "line one\nAB\tC\\" + binary + " and input");
    EXPECT_EQ(result.err, "warning\r\nfile text");
}

// The runner's files for the standard streams, which the benchmarks use:
// made or emptied, and nothing collected then.
TEST_F(FakePgpTest, StreamsGoToTheFilesThatTheRunNames)
{
    env.Set("FAKEPGP_STDOUT", "out");
    env.Set("FAKEPGP_STDERR", "err");
    // Three bytes replace a longer text, so a file opened without being emptied would keep the old
    // tail.
    options.outputFile = scratch.Write("out.txt", "an older and longer text");
    options.errorFile = scratch / "err.txt";
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(pgpkw::test::ReadFile(*options.outputFile), "out");
    EXPECT_EQ(pgpkw::test::ReadFile(*options.errorFile), "err");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

TEST_F(FakePgpTest, ScriptFileSettingsWinOverTheEnvironment)
{
    env.Set("FAKEPGP_EXIT", "1");
    env.Set("FAKEPGP_STDERR", "from the environment");
    // One line ends in CR LF and the other in LF; the CR must not become part of the 5.
    // FAKEPGP_STDERR is not in the script, so its value from the environment still counts.
    env.Set("FAKEPGP_SCRIPT", scratch.Write("script", "FAKEPGP_EXIT=5\r\nFAKEPGP_STDOUT=from the script\\n\n"));
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(result.out, "from the script\n");
    EXPECT_EQ(result.err, "from the environment");
}

TEST_F(FakePgpTest, RaisesTheSignalItIsGiven)
{
    // SIGSEGV too, which a sanitizer build of the stand-in would catch and
    // turn into an exit code or SIGABRT of its own.
    for (int signal : {15, 11}) {
        env.Set("FAKEPGP_SIGNAL", std::to_string(signal));
        ProcessResult result = Run();
        EXPECT_EQ(result.signal, signal) << "exit code " << result.exitCode;
    }
}

TEST_F(FakePgpTest, SettingThatCannotBeCarriedOutEndsTheRun)
{
    env.Set("FAKEPGP_STDOUT_FILE", scratch / "missing");
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 98);
    EXPECT_NE(result.err.find(scratch / "missing"), std::string::npos);
}

TEST_F(FakePgpTest, RecordKeepsEveryByteOfArgumentsEnvironmentAndFile)
{
    std::string record = scratch / "record";
    std::string awkward = "two\nlines \\ and\ttab";
    env.Set("FAKEPGP_RECORD", record);
    // The backslash before the x must come back as itself, not as the start of an escape, and the
    // zero byte must not end the content.
    env.Set("FAKEPGP_CAT_FILE", scratch.Write("cat", std::string("a\0b\\x", 5)));
    env.Set("AWKWARD", awkward);
    options.currentDirectory = scratch.Path();
    ASSERT_EQ(Run({"first", awkward, ""}).exitCode, 0);
    // This run names the same record file, and its record is added behind the first rather than
    // replacing it.
    ASSERT_EQ(Run({"second"}).exitCode, 0);

    std::vector<fakepgp::Record> records = fakepgp::ReadRecords(record);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].argumentZero, FAKEPGP_PATH);
    EXPECT_EQ(records[0].arguments, (std::vector<std::string>{"first", awkward, ""}));
    EXPECT_EQ(records[0].Env("AWKWARD"), awkward);
    EXPECT_EQ(records[0].Env("FAKEPGP_RECORD"), record);
    EXPECT_EQ(records[0].Env("NOT_SET_ANYWHERE"), std::nullopt);
    EXPECT_EQ(records[0].currentDirectory, scratch.Path());
    EXPECT_EQ(records[0].catFile, std::string("a\0b\\x", 5));
    // Only the three standard streams are open, so no handle of the test process has leaked into
    // the child.
    EXPECT_EQ(records[0].openHandles, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(records[0].interrupt, "default");
    EXPECT_EQ(records[1].arguments, std::vector<std::string>{"second"});
}

}  // namespace
}  // namespace launchertest
