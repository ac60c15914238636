// The launcher fixture.
#include "launcher_fixture.h"

namespace launchertest {

// Prepares and starts runs of the real launcher. The constructor makes the directories and points
// TEMP and the record path at them, WriteJob stores a job under TEMP, and Run passes env and
// options as they stand at that moment, so tests change them first. JobFile and Records then read
// what the run left.
std::string JobText(const JobLines& lines, const char* lineEnd)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + lineEnd;
    return text;
}

// These initialisers use scratch, so it must stay declared before them in the class.
LauncherTest::LauncherTest()
    : tempDir(scratch.MakeDirectory("temp")), workDir(scratch.MakeDirectory("work")), m_recordPath(scratch / "record")
{
    env.Set("TEMP", tempDir);
    env.Set("FAKEPGP_RECORD", m_recordPath);
    options.currentDirectory = workDir;
}

JobLines LauncherTest::DefaultJob()
{
    return {FAKEPGP_PATH, "+bat -f", "", "", "", ""};
}

std::string LauncherTest::WriteJob(const std::string& text, const std::string& name) const
{
    return scratch.Write("temp/" + name, text);
}

ProcessResult LauncherTest::Run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{kLauncherPath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Launch(argv, env, options);
}

std::optional<std::string> LauncherTest::JobFile(const std::string& name) const
{
    return pgpkw::test::ReadFileIfPresent(tempDir + "/" + name);
}

fakepgp::Record LauncherTest::OnlyRecord() const
{
    std::vector<fakepgp::Record> records = Records();
    EXPECT_EQ(records.size(), 1u) << "the stand-in PGP did not run exactly once";
    // EXPECT_EQ does not end the test, so an empty list must not reach front().
    return records.empty() ? fakepgp::Record{} : records.front();
}

std::string LauncherTest::Message(const std::string& name, const std::string& text)
{
    return name + ": " + text + "\n\a";
}

}  // namespace launchertest
