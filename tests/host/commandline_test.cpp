// kwhost's command line: usage errors exit 2 with a message, help exits 0
// and says how the UI is chosen, where the pass phrase comes from and what
// each exit status means. PGP never runs for any of these.
#include "support/host_fixture.h"

#include <algorithm>

namespace host {
namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;  // a part of what kwhost says
};

void PrintTo(const UsageCase& row, std::ostream* out)
{
    *out << row.name;
}

class UsageErrors : public HostTest, public ::testing::WithParamInterface<UsageCase> {};

// Every message is one line of kwhost's own, in the user's words.
TEST_P(UsageErrors, ExitTwoWithAMessageAndRunNothing)
{
    ProcessResult run = Kwhost(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(run.err.starts_with("kwhost: ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(Contains(run.err, GetParam().message)) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(PgpRuns().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kwhost, UsageErrors,
    ::testing::Values(
        UsageCase{"NoCommand",
                  {},
                  "kwhost: no command given: the commands are encrypt, sign, decrypt, verify, keys "
                  "and destroy (see 'kwhost --help')"},
        UsageCase{"UnknownOption", {"--bogus"}, "kwhost: unknown option '--bogus' (see 'kwhost --help')"},
        UsageCase{"UnknownOptionOfACommand",
                  {"encrypt", "in", "out", "--to", "alice", "--bogus"},
                  "kwhost: encrypt: unknown option '--bogus' (see 'kwhost encrypt --help')"},
        // Not masked by the option that is missing.
        UsageCase{"UnknownOptionBeforeAMissingOne",
                  {"encrypt", "in", "out", "--bogus"},
                  "kwhost: encrypt: unknown option '--bogus'"},
        UsageCase{"UnknownCommand", {"burn", "x"}, "unknown command 'burn'"},
        UsageCase{"EncryptWithoutRecipients", {"encrypt", "in", "out"}, "kwhost: encrypt: --to is missing"},
        UsageCase{"EncryptWithoutOutput", {"encrypt", "in", "--to", "alice"}, "kwhost: encrypt: OUT is missing"},
        UsageCase{"VerifyWithTwoFiles", {"verify", "a", "b"}, "kwhost: verify: one argument too many: 'b'"},
        UsageCase{"KeysWithAddAndCheck",
                  {"keys", "msg", "--add", "--check", "alice"},
                  "kwhost: keys: --add and --check cannot be given together"},
        UsageCase{"KeysCheckWithoutUserId", {"keys", "msg", "--check"}, "kwhost: keys: --check needs a value"},
        // Typed into the box key by key, a tab or a backspace would be a key
        // press of its own (a tab and a blank click the focused button).
        UsageCase{"KeysCheckWithATab", {"keys", "msg", "--check", "alice\t "}, "no control character"},
        UsageCase{"KeysCheckWithABackspace", {"keys", "msg", "--check", "x\b-kr"}, "no control character"},
        UsageCase{"UnknownUi", {"--ui", "x11", "destroy", "f"}, "--ui: 'x11' is not one of "},
        UsageCase{"NegativePassphraseDescriptor",
                  {"--passphrase-fd", "-1", "sign", "a", "b"},
                  "--passphrase-fd: '-1' is not the number of a descriptor (0 or more)"},
        UsageCase{"PassphraseDescriptorNotANumber",
                  {"--passphrase-fd", "3x", "sign", "a", "b"},
                  "--passphrase-fd: '3x' is not the number of a descriptor (0 or more)"},
        // A pass phrase is never taken from the command line.
        UsageCase{"PassphraseOnTheCommandLine", {"--passphrase", "secret", "sign", "a", "b"}, "--passphrase"},
        // The descriptor does not exist: nothing to read the pass phrase from.
        UsageCase{"ClosedPassphraseDescriptor", {"--passphrase-fd", "7", "decrypt", "a", "b"}, "descriptor 7"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

class Help : public HostTest {};

TEST_F(Help, SaysHowTheUiIsChosenAndWhereThePassphraseComesFrom)
{
    ProcessResult run = Kwhost({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* part : {"encrypt", "sign", "decrypt", "verify", "keys", "destroy", "--ui", "--passphrase-fd",
                             "standard input and standard error", "never taken from the command", "wipes it",
                             "2 for a usage error or a library that does not load"})
        EXPECT_TRUE(Contains(run.out, part)) << "missing \"" << part << "\" in:\n" << run.out;
}

TEST_F(Help, EachCommandSaysItsExitStatus)
{
    struct CommandHelp {
        const char* command;
        const char* status;
    };
    for (const CommandHelp& help : {CommandHelp{"encrypt", "0 when ENCRYPT_FILE gives 1, else 1"},
                                    CommandHelp{"sign", "0 when SIGN_FILE gives 1, else 1"},
                                    CommandHelp{"decrypt", "0 when DECRYPT_FILE gives 1, else 1"},
                                    CommandHelp{"verify", "4 missing public key, 5 the check failed"},
                                    CommandHelp{"keys", "4 for --check when no key"},
                                    CommandHelp{"destroy", "0 when DESTROY_FILE gives 1, else 1"}}) {
        ProcessResult run = Kwhost({help.command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << help.command;
        EXPECT_TRUE(Contains(run.out, help.status)) << help.command << ":\n" << run.out;
    }
}

// The version of the build, before any library is looked for: it answers
// even where the library's folder is missing.
TEST_F(Help, VersionIsTheProjectsVersion)
{
    ProcessResult run = Kwhost({"--version"}, {.environment = {"TEMP="}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "kwhost " PGPKW_VERSION "\n");
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_TRUE(PgpRuns().empty());
}

}  // namespace
}  // namespace host
