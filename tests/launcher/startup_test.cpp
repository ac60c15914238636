// The launcher's start: arguments, temp directory, finding and opening the
// job file (exit codes 64 to 67, job file untouched).
#include "support/launcher_fixture.h"

#include <filesystem>
#include <cstring>
#include <sys/stat.h>

namespace launchertest {
namespace {

constexpr char kUsage[] = "usage: <fileinTEMPdir> [<passphrase>]\n\a";
constexpr char kNoTemp[] = "TEMP environment variable not set!\n\a";

// Each test writes a job file, changes one thing, and expects the launcher to
// stop before it has touched the job file.
class StartFailureTest : public LauncherTest {
protected:
    StartFailureTest() { WriteJob(m_original); }

    void ExpectStop(const std::vector<std::string>& arguments, int exitCode, const std::string& message)
    {
        ProcessResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, exitCode);
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(Records().empty()) << "the program ran";
        EXPECT_EQ(JobFile(), m_original) << "the job file was changed";
    }

    std::string JobPath(const std::string& name = kJobName) const { return tempDir + "/" + name; }

private:
    std::string m_original = JobText(DefaultJob());
};

TEST_F(StartFailureTest, NoArgumentPrintsTheUsage)
{
    ExpectStop({}, 64, kUsage);
}

TEST_F(StartFailureTest, NeitherTempNorTmpSet)
{
    env.Unset("TEMP");
    ExpectStop({kJobName}, 65, kNoTemp);
}

TEST_F(StartFailureTest, JobFileMissing)
{
    ExpectStop({"KW000002"}, 66, Message(JobPath("KW000002"), "No such file or directory"));
}

TEST_F(StartFailureTest, JobFileNameKeepsItsCase)
{
    // File names are case-sensitive here, and nothing is upper-cased.
    ExpectStop({"kw000001"}, 66, Message(JobPath("kw000001"), "No such file or directory"));
}

TEST_F(StartFailureTest, JobFileReadOnly)
{
    // The owner's write bit is the read-only attribute; root is refused too.
    ASSERT_EQ(::chmod(JobPath().c_str(), 0444), 0);
    ExpectStop({kJobName}, 66, Message(JobPath(), "Permission denied"));
}

TEST_F(StartFailureTest, JobFileThatCannotBeOpenedForReading)
{
    scratch.MakeDirectory("temp/KW000002");
    ExpectStop({"KW000002"}, 67, Message(JobPath("KW000002"), "Is a directory"));
}

TEST_F(StartFailureTest, TempDirectoryTooLongForThePathIsRefusedNotCut)
{
    // Joined, the temp directory and "KW000001X" make 260 characters; cut to
    // 259, the path would name the job file KW000001 in that directory.
    std::string longTemp = tempDir + "/" + std::string(250 - tempDir.size() - 1, 'd');
    std::string decoy = longTemp + "/" + kJobName;
    ASSERT_EQ(decoy.size(), 259u);
    std::filesystem::create_directories(longTemp);
    scratch.Write(decoy.substr(scratch.Path().size() + 1), JobText(DefaultJob()));
    env.Set("TEMP", longTemp);
    // The message is cut to its 256-byte buffer.
    ExpectStop({std::string(kJobName) + "X"}, 66, Message(decoy, "File name too long").substr(0, 255));
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(decoy), JobText(DefaultJob()));
}

class JobFileLocationTest : public LauncherTest {};

TEST_F(JobFileLocationTest, OnlyTheNameAndExtensionOfTheArgumentAreJoinedToTemp)
{
    for (const char* argument :
         {"KW000001", "C:\\OTHER\\KW000001", "/elsewhere/KW000001", "../KW000001", "D:KW000001"}) {
        WriteJob(DefaultJob());
        std::filesystem::remove(scratch / "record");
        ProcessResult result = Run({argument});
        EXPECT_EQ(result.exitCode, 0) << argument << ": " << result.err;
        EXPECT_EQ(Records().size(), 1u) << argument;
        EXPECT_FALSE(JobFile()) << argument << ": the job file was not deleted";
    }
}

TEST_F(JobFileLocationTest, TempEndingInASlashGetsNoSecondOne)
{
    env.Set("TEMP", tempDir + "/");
    ProcessResult result = Run({"KW000009"});
    EXPECT_EQ(result.err, Message(tempDir + "/KW000009", "No such file or directory"));
}

TEST_F(JobFileLocationTest, TmpIsUsedWhenTempIsNotSet)
{
    env.Unset("TEMP");
    env.Set("TMP", tempDir);
    WriteJob(DefaultJob());
    ProcessResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(JobFileLocationTest, EmptyTempCountsAsSetAndNamesTheCurrentDirectory)
{
    env.Set("TEMP", "");
    env.Set("TMP", tempDir);
    WriteJob(DefaultJob());
    ProcessResult missing = Run();
    EXPECT_EQ(missing.exitCode, 66);
    EXPECT_EQ(missing.err, Message(kJobName, "No such file or directory"));

    scratch.Write(std::string("work/") + kJobName, JobText(DefaultJob()));
    ProcessResult found = Run();
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_FALSE(std::filesystem::exists(workDir + "/" + kJobName));
}

}  // namespace
}  // namespace launchertest
