// Spawn-and-wait: how the command tail reaches the program, its length limit,
// the DOS status forms, start failures and batch files.
#include "dos/environment.h"
#include "dos/errors.h"
#include "dos/spawn.h"
#include "fakepgp/fakepgp_record.h"
#include "support/scratch_dir.h"
#include "support/environment.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using pgpkw::dos::SpawnAndWait;

class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Set("FAKEPGP_RECORD", m_recordPath);
        for (const char* name : {"FAKEPGP_EXIT", "FAKEPGP_SIGNAL", "FAKEPGP_SCRIPT", "COMSPEC"})
            env.Unset(name);
    }

    std::vector<fakepgp::Record> Records() const { return fakepgp::ReadRecords(m_recordPath); }

    // A batch file that hands its arguments on to the stand-in PGP.
    std::string WriteBatchFile(const std::string& name) const
    {
        return scratch.Write(name, "exec '" FAKEPGP_PATH "' \"$@\"\n");
    }

    pgpkw::test::ScratchDir scratch;
    pgpkw::test::ScopedEnvironment env;

private:
    // Built from scratch, which must therefore stay declared before it, as members are initialised
    // in order of declaration.
    std::string m_recordPath = scratch / "record";
};

struct SplitCase {
    const char* tail;
    std::vector<std::string> arguments;
};

TEST_F(SpawnTest, ProgramGetsArgumentZeroAndTheTailSplitTheDosWay)
{
    const SplitCase cases[] = {
        {"+bat -fea \"first id\" second", {"+bat", "-fea", "first id", "second"}},
        {"+bat -f", {"+bat", "-f"}},
        {"", {}},
        {"   ", {}},
        {" \t+bat\t\t-kc  alice \t", {"+bat", "-kc", "alice"}},
        {"\"a b\"c d", {"a bc", "d"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"x \"\" y", {"x", "", "y"}},
        {"\"open to the end", {"open to the end"}},
        {"back\\slash \"quote\\\" tail", {"back\\slash", "quote\\", "tail"}},
    };
    for (const SplitCase& c : cases) {
        std::filesystem::remove(scratch / "record");
        pgpkw::dos::Result<int> status = SpawnAndWait(FAKEPGP_PATH, "PGP", c.tail);
        ASSERT_TRUE(status.Ok()) << "tail [" << c.tail << "]: " << std::strerror(status.ErrorNumber());
        EXPECT_EQ(status.Value(), 0) << "tail [" << c.tail << "]";
        std::vector<fakepgp::Record> records = Records();
        ASSERT_EQ(records.size(), 1u) << "tail [" << c.tail << "]";
        EXPECT_EQ(records[0].argumentZero, "PGP") << "tail [" << c.tail << "]";
        EXPECT_EQ(records[0].arguments, c.arguments) << "tail [" << c.tail << "]";
    }
}

TEST_F(SpawnTest, TailOf124CharactersRunsAndOf125IsRefusedBeforeAnythingStarts)
{
    std::string fits(124, 'x');
    pgpkw::dos::Result<int> ran = SpawnAndWait(FAKEPGP_PATH, "PGP", fits.c_str());
    ASSERT_TRUE(ran.Ok());
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].arguments, std::vector<std::string>{fits});

    std::string tooLong(125, 'x');
    pgpkw::dos::Result<int> refused = SpawnAndWait(FAKEPGP_PATH, "PGP", tooLong.c_str());
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.ErrorNumber(), E2BIG);
    EXPECT_STREQ(pgpkw::dos::ErrorText(refused.ErrorNumber()), "Arg list too long");
    // Still the one record of the first run, so the length was checked before the program could
    // start.
    EXPECT_EQ(Records().size(), 1u) << "the refused program was started";
}

struct StatusCase {
    const char* variable;
    const char* value;
    int status;
};

TEST_F(SpawnTest, StatusHasTheExitCodeInTheLowByteAndTheTerminationTypeInTheHighByte)
{
    // Exit code 255 fills the low byte, while a signal leaves that byte 0 and sets the high one: 1
    // for SIGINT, 2 for the others. So 0x100 cannot be confused with an exit code.
    const StatusCase cases[] = {
        {"FAKEPGP_EXIT", "0", 0},        {"FAKEPGP_EXIT", "1", 1},
        {"FAKEPGP_EXIT", "255", 255},    {"FAKEPGP_SIGNAL", "2", 0x100},  // SIGINT: ended by Ctrl-C
        {"FAKEPGP_SIGNAL", "15", 0x200},                                  // SIGTERM: any other signal
        {"FAKEPGP_SIGNAL", "9", 0x200},  {"FAKEPGP_SIGNAL", "11", 0x200},
    };
    for (const StatusCase& c : cases) {
        pgpkw::test::ScopedEnvironment outcome;
        outcome.Set(c.variable, c.value);
        pgpkw::dos::Result<int> status = SpawnAndWait(FAKEPGP_PATH, "PGP", "");
        ASSERT_TRUE(status.Ok()) << c.variable << "=" << c.value;
        EXPECT_EQ(status.Value(), c.status) << c.variable << "=" << c.value;
    }
}

TEST_F(SpawnTest, InterruptReachesOnlyTheChildWhileItRuns)
{
    struct sigaction before {};
    ::sigaction(SIGINT, nullptr, &before);
    // The checks below mean something only if the test itself starts with the default action.
    ASSERT_EQ(before.sa_handler, SIG_DFL);

    ASSERT_TRUE(SpawnAndWait(FAKEPGP_PATH, "PGP", "").Ok());
    ASSERT_EQ(Records().size(), 1u);
    // An ignored signal stays ignored across exec, so a parent that ignores SIGINT while it waits
    // must have the child set the default again before the program starts.
    EXPECT_EQ(Records()[0].interrupt, "default");

    struct sigaction after {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << "the parent's SIGINT action was not put back";
}

TEST_F(SpawnTest, ChildInheritsOnlyTheStandardHandles)
{
    int inheritable = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    // Descriptors 0 to 2 must already be in use; otherwise this one would be a standard handle,
    // which the child may inherit.
    ASSERT_GE(inheritable, 3);
    pgpkw::dos::Result<int> status = SpawnAndWait(FAKEPGP_PATH, "PGP", "");
    ::close(inheritable);
    ASSERT_TRUE(status.Ok());
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].openHandles, (std::vector<int>{0, 1, 2}));
}

TEST_F(SpawnTest, ChildInheritsTheEnvironment)
{
    char entry[] = "PGPKW_SPAWN_TEST=inherited";
    ASSERT_TRUE(pgpkw::dos::PutEnvironment(entry).Ok());
    pgpkw::dos::Result<int> status = SpawnAndWait(FAKEPGP_PATH, "PGP", "");
    // Removed before the spawn's result is asserted, so a failed start does not leave the variable
    // to later tests.
    ASSERT_TRUE(pgpkw::dos::RemoveEnvironment("PGPKW_SPAWN_TEST").Ok());
    ASSERT_TRUE(status.Ok());
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].Env("PGPKW_SPAWN_TEST"), "inherited");
}

struct StartFailureCase {
    const char* what;
    std::string content;
    mode_t mode;
    int error;
};

TEST_F(SpawnTest, ProgramThatCannotBeStartedGivesTheError)
{
    // In 0645 only others have the execute bit; the owner's 6 lacks it. The last file has the bit
    // but neither a "#!" line nor a binary format, and the ENOEXEC must come back rather than the
    // text being handed to a shell.
    const StartFailureCase cases[] = {
        {"no execute bit", "#!/bin/sh\nexit 0\n", 0644, EACCES},
        // Root could execute this one; executable means the owner's bit.
        {"execute bit for others only", "#!/bin/sh\nexit 0\n", 0645, EACCES},
        {"no executable format", "this is not a program\n", 0755, ENOEXEC},
    };
    for (const StartFailureCase& c : cases) {
        std::string program = scratch.Write("program", c.content, c.mode);
        pgpkw::dos::Result<int> status = SpawnAndWait(program.c_str(), "PGP", "");
        EXPECT_FALSE(status.Ok()) << c.what;
        EXPECT_EQ(status.ErrorNumber(), c.error) << c.what << ": " << std::strerror(status.ErrorNumber());
    }

    pgpkw::dos::Result<int> missing = SpawnAndWait((scratch / "missing").c_str(), "PGP", "");
    EXPECT_EQ(missing.ErrorNumber(), ENOENT);
    pgpkw::dos::Result<int> directory = SpawnAndWait(scratch.Path().c_str(), "PGP", "");
    // A folder gives the error exec itself gives for one, not EISDIR as the file calls do.
    EXPECT_EQ(directory.ErrorNumber(), EACCES);
}

TEST_F(SpawnTest, BatchFileRunsThroughTheShellWithoutComspec)
{
    // The extension counts in any mix of case. SetUp has removed COMSPEC, so the shell is the
    // interpreter.
    for (const char* name : {"job.bat", "JOB.BAT", "Job.Bat"}) {
        std::filesystem::remove(scratch / "record");
        // No execute bit: a batch file is read by its interpreter.
        std::string batch = WriteBatchFile(name);
        pgpkw::dos::Result<int> status = SpawnAndWait(batch.c_str(), "PGP", "+bat -fea \"first id\"");
        ASSERT_TRUE(status.Ok()) << name << ": " << std::strerror(status.ErrorNumber());
        ASSERT_EQ(Records().size(), 1u) << name;
        // The quoted argument is still one argument after passing through the shell, so it was not
        // split a second time.
        EXPECT_EQ(Records()[0].arguments, (std::vector<std::string>{"+bat", "-fea", "first id"})) << name;
    }
}

TEST_F(SpawnTest, BatchFileRunsThroughComspecWithSlashC)
{
    env.Set("COMSPEC", FAKEPGP_PATH);
    std::string batch = WriteBatchFile("job.bat");
    pgpkw::dos::Result<int> status = SpawnAndWait(batch.c_str(), "PGP", "+bat -ka \"key file\"");
    ASSERT_TRUE(status.Ok());
    ASSERT_EQ(Records().size(), 1u);
    // Argument zero is the interpreter's path; the "PGP" given by the caller applies to programs
    // started directly.
    EXPECT_EQ(Records()[0].argumentZero, FAKEPGP_PATH);
    EXPECT_EQ(Records()[0].arguments, (std::vector<std::string>{"/c", batch, "+bat", "-ka", "key file"}));
}

TEST_F(SpawnTest, OtherExtensionsRunDirectly)
{
    // No such interpreter exists, so a wrong turn through COMSPEC would fail. ".batch" begins with
    // ".bat", which catches a comparison of the first letters only.
    env.Set("COMSPEC", "/nonexistent/command.com");
    std::string program = scratch / "fakepgp.batch";
    // copy_file also copies the permissions, so the copy keeps its execute bit.
    std::filesystem::copy_file(FAKEPGP_PATH, program);
    pgpkw::dos::Result<int> status = SpawnAndWait(program.c_str(), "PGP", "-f");
    ASSERT_TRUE(status.Ok()) << std::strerror(status.ErrorNumber());
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].argumentZero, "PGP");
}

}  // namespace
