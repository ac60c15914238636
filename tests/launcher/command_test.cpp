// What the program is started with: argument zero "PGP" and one argument
// made of the options and the extra arguments, split the DOS way, at most
// 124 characters.
#include "jobfile.h"
#include "support/launcher_fixture.h"

namespace launchertest {
namespace {

using pgpkw::JobLine;

// The tests vary only the options and the extra arguments of the default job, then look at what
// the started program recorded or, where the start is refused, at what the launcher left behind.
class CommandTest : public LauncherTest {
protected:
    JobLines Job(const std::string& options, const std::string& extra) const
    {
        JobLines lines = DefaultJob();
        lines[static_cast<int>(JobLine::Options)] = options;
        lines[static_cast<int>(JobLine::Extra)] = extra;
        return lines;
    }
};

TEST_F(CommandTest, OptionsAndExtraArgumentsAreSplitIntoTheProgramsArguments)
{
    // Blanks and tabs separate arguments, two blanks in a row make no empty one, and quotes hold a
    // blank inside an argument and are dropped. Backslashes before ordinary letters stay as they
    // are.
    struct Case {
        const char* options;
        const char* extra;
        std::vector<std::string> arguments;
    } cases[] = {
        {"+bat -fea", "\"first id\" second", {"+bat", "-fea", "first id", "second"}},
        {"+bat -f", "", {"+bat", "-f"}},
        {"+bat -kc", "alice@example.org", {"+bat", "-kc", "alice@example.org"}},
        {"+bat -ka", "\"C:\\KEYS\\a key.asc\"", {"+bat", "-ka", "C:\\KEYS\\a key.asc"}},
        {"+bat -feas", "bob\tcarol  \"dave d\" me", {"+bat", "-feas", "bob", "carol", "dave d", "me"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " | " + c.extra);
        // Each row needs a record of its own run alone; on the first pass there is nothing to
        // remove, which is no error.
        std::filesystem::remove(scratch / "record");
        WriteJob(Job(c.options, c.extra));
        ProcessResult result = Run();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        fakepgp::Record record = OnlyRecord();
        EXPECT_EQ(record.argumentZero, "PGP");
        EXPECT_EQ(record.arguments, c.arguments);
    }
}

TEST_F(CommandTest, ArgumentOf124CharactersRunsAnd125AreRefused)
{
    // The limit is on the joined text: "+bat -f" is 7 characters and the blank makes 8, so 116
    // more reach 124 and 117 are one too many. With "+bat" and 119 letters, the blank and "x" make
    // 125.
    struct Case {
        std::string options;
        std::string extra;
        bool runs;
    } cases[] = {
        {"+bat -f", std::string(124 - 8, 'x'), true},
        {"+bat -f", std::string(125 - 8, 'x'), false},
        // Without extra arguments no blank is added.
        {"+bat" + std::string(120, 'f'), "", true},
        {"+bat" + std::string(121, 'f'), "", false},
        // The blank between the two counts.
        {"+bat" + std::string(119, 'f'), "x", false},
        {"+bat" + std::string(118, 'f'), "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.options.size()) + " + " + std::to_string(c.extra.size()));
        // A record left by a row that ran would make a refused row look as if the program had
        // started.
        std::filesystem::remove(scratch / "record");
        WriteJob(Job(c.options, c.extra));
        ProcessResult result = Run();
        if (c.runs) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(Records().size(), 1u);
            // After a run that started the program the job file is gone, so the next row has to
            // write it anew.
            EXPECT_FALSE(JobFile());
        } else {
            EXPECT_EQ(result.exitCode, 255);
            EXPECT_EQ(result.err, Message("spawn", "Arg list too long"));
            EXPECT_TRUE(Records().empty()) << "the program ran";
            // A refused start leaves "-1" in the job file, neither zero bytes nor the job's text.
            EXPECT_EQ(JobFile(), "-1");
        }
    }
}

}  // namespace
}  // namespace launchertest
