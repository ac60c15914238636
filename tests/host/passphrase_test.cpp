// The pass phrase: one line from the descriptor of --passphrase-fd, handed to
// the library and so to PGP on the PGPPASSFD pipe, and on no command line; asked for on
// the terminal when no descriptor is given, and refused without either.
#include "support/host_fixture.h"

namespace host {
namespace {

class Passphrase : public HostTest {
protected:
    // Signs with this text on descriptor 3; the pass phrase as PGP read it.
    std::optional<std::string> PgpPassFor(const std::string& fd3, int expectedExit = 0)
    {
        std::string in = WriteWork("message.txt", "Hello.\n");
        ProcessResult run = Kwhost({"--passphrase-fd", "3", "sign", in, Work("signed.asc")}, {fd3, {}, {}});
        EXPECT_EQ(run.exitCode, expectedExit) << run.err;
        std::remove(Work("signed.asc").c_str());
        std::vector<fakepgp::Record> runs = PgpRuns();
        std::remove(PgpRunsPath().c_str());
        EXPECT_EQ(runs.size(), 1u);
        return runs.empty() ? std::nullopt : runs.back().passFd;
    }
};

TEST_F(Passphrase, OneLineFromTheDescriptorReachesPgp)
{
    struct LineCase {
        std::string fd3;
        std::optional<std::string> pgpPass;
    };
    for (const LineCase& row : {
             LineCase{"with blanks  inside\n", "with blanks  inside"},
             LineCase{"typed elsewhere\r\n", "typed elsewhere"},
             // Only the first line: the rest stays unread.
             LineCase{"first\nsecond\n", "first"},
             LineCase{"no line end", "no line end"},
             // An empty pass phrase: nothing is handed over.
             LineCase{"\n", std::nullopt},
             LineCase{"", std::nullopt},
         })
        EXPECT_EQ(PgpPassFor(row.fd3), row.pgpPass) << ::testing::PrintToString(row.fd3);
}

TEST_F(Passphrase, IsOnNoProcesssCommandLine)
{
    const std::string secret = "kwhost test secret 4d1e";
    std::string in = WriteWork("message.txt", "Hello.\n");
    // fakepgp exits 99 when a command line holds the text.
    ProcessResult run = Kwhost({"--passphrase-fd", "3", "sign", in, Work("signed.asc")},
                               {secret + "\n", {"FAKEPGP_SCAN_CMDLINES=" + secret}, {}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(PgpRuns().size(), 1u);
    EXPECT_EQ(PgpRuns().front().passFd, secret);
}

TEST_F(Passphrase, ALongerOneThanKwhostTakesIsRefusedNotCut)
{
    std::string in = WriteWork("message.txt", "Hello.\n");
    ProcessResult run =
        Kwhost({"--passphrase-fd", "3", "decrypt", in, Work("out.txt")}, {std::string(1024, 'p') + "\n", {}, {}});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.err, "longer than 1023 characters")) << run.err;
    EXPECT_TRUE(PgpRuns().empty());
}

TEST_F(Passphrase, WithoutDescriptorOrTerminalSignAndDecryptAreRefused)
{
    std::string in = WriteWork("message.txt", "Hello.\n");
    // setsid: no controlling terminal, so /dev/tty cannot be opened.
    for (const char* command : {"sign", "decrypt"}) {
        ProcessRequest request;
        request.argv = {"/usr/bin/setsid", "--wait", PGPKW_BIN_DIR "/kwhost", command, in, Work("out.txt")};
        request.environment = Environment();
        ProcessResult run = RunProcess(request);
        EXPECT_EQ(run.exitCode, 2) << command;
        EXPECT_TRUE(Contains(run.err, "no terminal to ask for the pass phrase on; give it with --passphrase-fd N"))
            << run.err;
    }
    EXPECT_TRUE(PgpRuns().empty());
}

TEST_F(Passphrase, IsNotReadForCommandsThatNeedNone)
{
    std::string in = WriteWork("message.txt", "Hello.\n");
    // Descriptor 3 is not open: reading it would fail the run.
    ProcessResult run = Kwhost({"--passphrase-fd", "3", "encrypt", in, Work("out.asc"), "--to", "alice"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(PgpRuns().size(), 1u);
    EXPECT_EQ(PgpRuns().front().passFd, std::nullopt);
}

}  // namespace
}  // namespace host
