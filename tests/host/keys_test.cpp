// keys --add and --check act on the key dialog as a user would, once; a
// button that stays disabled is kwhost's failure, and PGP does not run.
#include "support/host_fixture.h"

namespace host {
namespace {

constexpr char kKeyBlock[] =
    "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmDMEZ0key\n=abcd\n-----END PGP PUBLIC KEY BLOCK-----\n";

class Keys : public HostTest {};

TEST_F(Keys, AddRunsPgpOnTheKeyBlockAndShowsItsAnswer)
{
    std::string mail = WriteWork("mail.txt", std::string("Here is my key.\n") + kKeyBlock + "Bye\n");
    // The doubled backslash hands fakepgp a backslash and an n, which it turns into the line's end
    // itself.
    ProcessResult run = Kwhost({"keys", mail, "--add"}, {std::nullopt, {"FAKEPGP_STDOUT=1 key added\\n"}, {}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "Add Public Key to Key Ring")) << run.err;
    EXPECT_TRUE(Contains(run.err, "1 key added")) << run.err;
    std::vector<fakepgp::Record> runs = PgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    // ASSERT ends the test here, because indexing a shorter list below would be undefined
    // behaviour.
    ASSERT_EQ(runs[0].arguments.size(), 3u);
    EXPECT_EQ(runs[0].arguments[1], "-ka");
}

TEST_F(Keys, CheckTypesTheUserIdAndRunsPgpForIt)
{
    std::string mail = WriteWork("mail.txt", std::string("Here is my key.\n") + kKeyBlock);
    ProcessResult run =
        Kwhost({"keys", mail, "--check", "Carol Test"}, {std::nullopt, {"FAKEPGP_STDOUT=pub carol\\n"}, {}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "Check Key Ring for Public Key")) << run.err;
    EXPECT_TRUE(Contains(run.err, "pub carol")) << run.err;
    std::vector<fakepgp::Record> runs = PgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    // Comparing the whole list shows that the user ID stays one argument despite its blank, and
    // that no further option slips in.
    EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"+bat", "-kc", "Carol Test"}));
}

TEST_F(Keys, ADisabledButtonIsReportedAndNothingRuns)
{
    struct DisabledCase {
        std::string mail;
        std::vector<std::string> action;
        const char* message;
    };
    // The first mail has no block to add. The second has one, but its user ID is 91 characters
    // long, one more than the 90 allowed.
    for (const DisabledCase& row : {
             DisabledCase{"No key here.\n", {"--add"}, "no public key block in"},
             DisabledCase{kKeyBlock, {"--check", std::string(91, 'u')}, "1 to 90 characters on one line"},
         }) {
        std::vector<std::string> arguments = {"keys", WriteWork("mail.txt", row.mail)};
        arguments.insert(arguments.end(), row.action.begin(), row.action.end());
        ProcessResult run = Kwhost(arguments);
        EXPECT_EQ(run.exitCode, 1) << row.message;
        EXPECT_TRUE(Contains(run.err, row.message)) << run.err;
    }
    // One look after the loop covers both rows, as runs add up in the record.
    EXPECT_TRUE(PgpRuns().empty());
}

}  // namespace
}  // namespace host
