// The command lines that handed PGP options of a mail's choosing: each is
// refused with its box, PGP never runs, and kwhost fails.
#include "support/host_fixture.h"

namespace host {
namespace {

// Runs kwhost once for each row of a table and checks four things after every run: the exit
// status, the box's text on stderr, an empty record of PGP runs and no output file. The rows share
// one message file and one output path.
class Injection : public HostTest {};

TEST_F(Injection, TextsThatWouldBeMoreThanOneArgumentNeverReachPgp)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;  // behind the message
        const char* box;
        int exitCode;
    };
    const std::string message = WriteWork("message.txt", "Hello.\n");
    const std::string output = Work("out.asc");
    // Set between doublequotes, alice" -kr "bob would read as three arguments: alice, the option
    // -kr and bob. The value of --prefer needs no such split, since -kr is an option as it stands.
    const Case cases[] = {
        {"quotes in --to",
         {"encrypt", message, output, "--to", "alice\" -kr \"bob"},
         "Recipient may not contain a control character or a doublequote (\") character!",
         1},
        {"tabs in --to",
         {"encrypt", message, output, "--to", "alice\t-o\t/elsewhere"},
         "Recipient may not contain a control character or a doublequote (\") character!",
         1},
        {"an option as --prefer",
         {"encrypt", message, output, "--to", "alice", "--prefer", "-kr"},
         "Recipient may not begin with - or + (PGP would take it for an option)!",
         1},
        {"a newline in the output path",
         {"encrypt", message, output + "\nx", "--to", "alice"},
         "Output file name may not contain a control character!",
         1},
        {"quotes in keys --check",
         {"keys", message, "--check", "x\" -kr \"y"},
         "User ID may not contain a control character or a doublequote (\") character!",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult result = Kwhost(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(Contains(result.err, c.box)) << result.err;
        // The record is not cleared between rows, so a run that one row let through would fail the
        // later rows as well.
        EXPECT_TRUE(PgpRuns().empty());
        EXPECT_FALSE(FileExists(output));
    }
}

}  // namespace
}  // namespace host
