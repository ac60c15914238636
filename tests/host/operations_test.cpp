// Each command calls its operation with the arguments as given and turns the
// result into the exit status of the table; fakepgp plays PGP.
#include "support/host_fixture.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

constexpr char kGoodLine[] = "Good signature from user \"Alice <alice@example.org>\".";

class Operations : public HostTest {
protected:
    std::string Message() { return WriteWork("message.txt", "Hello.\n"); }
    // The arguments PGP got in its only run.
    std::vector<std::string> PgpArguments()
    {
        std::vector<fakepgp::Record> runs = PgpRuns();
        EXPECT_EQ(runs.size(), 1u);
        return runs.empty() ? std::vector<std::string>() : runs.front().arguments;
    }
};

TEST_F(Operations, EncryptExitsZeroWhenPgpSucceedsAndOneWhenItFails)
{
    ProcessResult good = Kwhost({"encrypt", Message(), Work("out.asc"), "--to", "alice"},
                                {std::nullopt, {"FAKEPGP_STDOUT=-----BEGIN PGP MESSAGE-----\\n"}, {}});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(ReadFile(Work("out.asc")), "-----BEGIN PGP MESSAGE-----\n");
    EXPECT_EQ(PgpArguments(), (std::vector<std::string>{"+bat", "-fea", "alice"}));

    ProcessResult bad = Kwhost({"encrypt", Message(), Work("bad.asc"), "--to", "alice"},
                               {std::nullopt, {"FAKEPGP_EXIT=1", "FAKEPGP_STDERR=no such key\\n"}, {}});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(Contains(bad.err, "Encryption failed!  (Empty file will be sent.)")) << bad.err;
    EXPECT_TRUE(Contains(bad.err, "no such key")) << bad.err;
    EXPECT_FALSE(FileExists(Work("bad.asc")));
}

// A failed run deletes OUT only when it is a regular file. A device, a FIFO
// or a symbolic link at OUT is the caller's (as root, "kwhost encrypt IN
// /dev/null" deleted /dev/null, and IN /dev/stdout the link); a regular file
// behind a link is emptied, as the box promises.
TEST_F(Operations, AFailedEncryptionDeletesOnlyARegularFileAtOut)
{
    const std::vector<std::string> failing = {"FAKEPGP_EXIT=1", "FAKEPGP_STDOUT=half a block"};

    std::string fifo = Work("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ProcessResult toFifo = Kwhost({"encrypt", Message(), fifo, "--to", "alice"}, {std::nullopt, failing, {}});
    ::close(reader);
    EXPECT_EQ(toFifo.exitCode, 1) << toFifo.err;
    struct stat info {};
    EXPECT_TRUE(::lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << "the FIFO was deleted";

    std::string target = WriteWork("draft.asc", "an old draft\n");
    std::string link = Work("link.asc");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ProcessResult toLink = Kwhost({"encrypt", Message(), link, "--to", "alice"}, {std::nullopt, failing, {}});
    EXPECT_EQ(toLink.exitCode, 1) << toLink.err;
    EXPECT_TRUE(::lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << "the link was deleted";
    EXPECT_EQ(ReadFile(target), "");
}

// Opening a FIFO that nobody reads would wait for a reader, where no stop
// signal ends the wait: it is its file error instead.
TEST_F(Operations, AnOutputFifoThatNobodyReadsFailsAtOnce)
{
    std::string fifo = Work("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"encrypt", Message(), fifo, "--to", "alice"},
          std::vector<std::string>{"--passphrase-fd", "3", "decrypt", Message(), fifo}}) {
        SCOPED_TRACE(command[0]);
        ProcessRequest request;
        request.argv = {PGPKW_BIN_DIR "/kwhost"};
        request.argv.insert(request.argv.end(), command.begin(), command.end());
        request.environment = Environment();
        request.fd3 = "pass\n";
        request.deadline = std::chrono::seconds(20);
        ProcessResult run = RunProcess(request);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, fifo + ": No such device or address")) << run.err;
    }
    EXPECT_TRUE(PgpRuns().empty());
}

// --prefer is the preferred recipient text: used when not empty; an empty
// one is passed as empty (not null), and the library then takes --to.
TEST_F(Operations, EncryptPassesThePreferredRecipientsWhenGiven)
{
    struct PreferCase {
        std::vector<std::string> options;
        std::vector<std::string> pgpArguments;
    };
    for (const PreferCase& row : {PreferCase{{"--to", "alice", "--prefer", "bob"}, {"+bat", "-fea", "bob"}},
                                  PreferCase{{"--to", "alice", "--prefer", ""}, {"+bat", "-fea", "alice"}},
                                  PreferCase{{"--to", "alice bob"}, {"+bat", "-fea", "alice bob"}}}) {
        std::remove(PgpRunsPath().c_str());
        std::vector<std::string> arguments = {"encrypt", Message(), Work("out.asc")};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        ProcessResult run = Kwhost(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(PgpArguments(), row.pgpArguments) << ::testing::PrintToString(row.options);
        std::remove(Work("out.asc").c_str());
    }
}

// Each word after --to or --prefer is one user ID, and the option may come
// again: several user IDs reach PGP each as one argument of its own (the
// library's list form), a user ID with a blank whole.
TEST_F(Operations, SeveralUserIdsReachPgpEachAsOneArgument)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> pgpArguments;
    };
    const Case cases[] = {
        {"several words",
         {"--to", "bob@example.org", "carol@example.org"},
         {"+bat", "-fea", "bob@example.org", "carol@example.org"}},
        {"the option again", {"--to", "bob", "--to", "Carol Jones"}, {"+bat", "-fea", "bob", "Carol Jones"}},
        {"options first", {"--to", "bob", "carol", "--ui", "headless"}, {"+bat", "-fea", "bob", "carol"}},
        {"several preferred", {"--to", "alice", "--prefer", "bob", "carol"}, {"+bat", "-fea", "bob", "carol"}},
        {"an empty preferred", {"--to", "bob", "carol", "--prefer", ""}, {"+bat", "-fea", "bob", "carol"}},
        {"one preferred beside several",
         {"--to", "bob", "carol", "--prefer", "Dan Jones"},
         {"+bat", "-fea", "Dan Jones"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(PgpRunsPath().c_str());
        std::vector<std::string> arguments = {"encrypt", Message(), Work("out.asc")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProcessResult run = Kwhost(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(PgpArguments(), c.pgpArguments);
        std::remove(Work("out.asc").c_str());
    }
    std::remove(PgpRunsPath().c_str());
    ProcessResult both =
        Kwhost({"--passphrase-fd", "3", "sign", Message(), Work("both.asc"), "--encrypt", "--to", "bob", "Carol Jones"},
               {"pass\n", {}, {}});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    EXPECT_EQ(PgpArguments(), (std::vector<std::string>{"+bat", "-feas", "bob", "Carol Jones"}));
}

// What the list form refuses, kwhost reports as its box and exit 1; an empty
// word among several would end the list early, and is a usage error.
TEST_F(Operations, SeveralUserIdsThatCannotBeCarriedAreRefused)
{
    ProcessResult option = Kwhost({"encrypt", Message(), Work("out.asc"), "--to", "bob", "+force"});
    EXPECT_EQ(option.exitCode, 1);
    EXPECT_TRUE(Contains(option.err, "Recipient may not begin with - or + (PGP would take it for an option)!"))
        << option.err;
    ProcessResult tooMany =
        Kwhost({"encrypt", Message(), Work("out.asc"), "--to", std::string(60, 'b'), std::string(60, 'c')});
    EXPECT_EQ(tooMany.exitCode, 1);
    EXPECT_TRUE(Contains(tooMany.err, "The recipients do not fit on PGP's command line (121 characters with the "
                                      "default key, at most 114)!"))
        << tooMany.err;
    ProcessResult empty = Kwhost({"encrypt", Message(), Work("out.asc"), "--to", "bob", "", "carol"});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(Contains(empty.err, "kwhost: --to: an empty user ID among several")) << empty.err;
    EXPECT_TRUE(PgpRuns().empty());
    EXPECT_FALSE(FileExists(Work("out.asc")));
}

TEST_F(Operations, SignChoosesSignOnlyOrSignAndEncrypt)
{
    ProcessResult sign = Kwhost({"--passphrase-fd", "3", "sign", Message(), Work("signed.asc")}, {"pass\n", {}, {}});
    EXPECT_EQ(sign.exitCode, 0) << sign.err;
    ProcessResult both = Kwhost(
        {"--passphrase-fd", "3", "sign", Message(), Work("both.asc"), "--to", "bob", "--encrypt"}, {"pass\n", {}, {}});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    std::vector<fakepgp::Record> runs = PgpRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"+bat", "-fsta"}));
    EXPECT_EQ(runs[1].arguments, (std::vector<std::string>{"+bat", "-feas", "bob"}));

    ProcessResult failed =
        Kwhost({"--passphrase-fd", "3", "sign", Message(), Work("failed.asc")}, {"pass\n", {"FAKEPGP_EXIT=11"}, {}});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(Contains(failed.err, "Sign File failed!")) << failed.err;
}

TEST_F(Operations, DecryptExitsByTheOperationsResult)
{
    std::string mail = WriteWork("mail.txt", "Hi\n-----BEGIN PGP MESSAGE-----\nxyz\n-----END PGP MESSAGE-----\nBye\n");
    ProcessResult good = Kwhost({"--passphrase-fd", "3", "decrypt", mail, Work("read.txt")},
                                {"pass\n", {"FAKEPGP_STDOUT=secret text\\n"}, {}});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), "Hi\nsecret text\nBye\n");

    // An output that cannot be opened: the operation stops early with 0.
    ProcessResult early =
        Kwhost({"--passphrase-fd", "3", "decrypt", mail, Work("missing/read.txt")}, {"pass\n", {}, {}});
    EXPECT_EQ(early.exitCode, 1);
}

struct VerifyCase {
    const char* name;
    std::vector<std::string> pgp;
    int exitCode;
    const char* line;
    const char* report;  // a report's message, or empty for none
};

void PrintTo(const VerifyCase& row, std::ostream* out)
{
    *out << row.name;
}

class Verify : public HostTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(Verify, PrintsTheVerdictLineAndExitsByTheVerdict)
{
    std::string mail = WriteWork("signed.asc", "-----BEGIN PGP SIGNED MESSAGE-----\n");
    ProcessResult run = Kwhost({"verify", mail}, {std::nullopt, GetParam().pgp, {}});
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    EXPECT_EQ(run.out, GetParam().line);
    std::string report = GetParam().report;
    EXPECT_EQ(Contains(run.err, "Verify Signature failed!"), !report.empty()) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Kwhost, Verify,
    ::testing::Values(VerifyCase{"Good",
                                 {"FAKEPGP_STDERR=Signature made today\\n" + std::string(kGoodLine) + "\\n"},
                                 0,
                                 "Good signature from user \"Alice <alice@example.org>\".\n",
                                 ""},
                      VerifyCase{"Bad",
                                 {"FAKEPGP_STDERR=WARNING: Bad signature from user \"Alice\".\\n", "FAKEPGP_EXIT=1"},
                                 1,
                                 "WARNING: Bad signature from user \"Alice\".\n",
                                 ""},
                      VerifyCase{"NoKey",
                                 {"FAKEPGP_STDERR=WARNING: Can't find the right public key\\n"},
                                 4,
                                 "WARNING: Can't find the right public key\n",
                                 ""},
                      VerifyCase{"NoVerdict", {"FAKEPGP_STDERR=gpg: no signed data\\n"}, 3, "", ""},
                      // PGP's statuses for a bad signature (30) and a missing key
                      // (11) make the library report a failed run; the verdict is
                      // the report's line, the bad one winning.
                      VerifyCase{"BadWithItsStatus",
                                 {"FAKEPGP_STDERR=WARNING: Bad signature from user \"Alice\".\\n", "FAKEPGP_EXIT=30"},
                                 1,
                                 "WARNING: Bad signature from user \"Alice\".\n",
                                 "Verify Signature failed!"},
                      VerifyCase{"NoKeyWithItsStatus",
                                 {"FAKEPGP_STDERR=Signature made today\\nWARNING: Can't find the right public key\\n",
                                  "FAKEPGP_EXIT=11"},
                                 4,
                                 "WARNING: Can't find the right public key\n",
                                 "Verify Signature failed!"},
                      VerifyCase{"BadBesideNoKeyWithItsStatus",
                                 {"FAKEPGP_STDERR=WARNING: Can't find the right public key\\nWARNING: Bad signature "
                                  "from user \"Alice\".\\n",
                                  "FAKEPGP_EXIT=30"},
                                 1,
                                 "WARNING: Bad signature from user \"Alice\".\n",
                                 "Verify Signature failed!"},
                      // A failed run: the report, no verdict line.
                      VerifyCase{"FailedRun",
                                 {"FAKEPGP_STDERR=" + std::string(kGoodLine) + "\\n", "FAKEPGP_EXIT=2"},
                                 5,
                                 "",
                                 "Verify Signature failed!"}),
    [](const ::testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// Text around the signed block is not covered by its signature: a good
// verdict then says how much is outside and exits 6, where a plain good one
// would read as if it covered the sender's additions too. Blank lines do not
// count; a bad verdict stays bad.
TEST_F(Operations, AGoodSignatureOverPartOfTheMessageSaysSo)
{
    const std::string block = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\nI, Alice, agree.\n"
                              "-----BEGIN PGP SIGNATURE-----\n\niHUEARYIAB0WIQ\n-----END PGP SIGNATURE-----\n";
    const std::vector<std::string> good = {"FAKEPGP_STDERR=" + std::string(kGoodLine) + "\\n"};
    const std::vector<std::string> bad = {"FAKEPGP_STDERR=WARNING: Bad signature from user \"Alice\".\\n"};
    struct Case {
        const char* name;
        std::string mail;
        std::vector<std::string> pgp;
        int exitCode;
        std::string line;
    };
    const std::string goodLine = std::string(kGoodLine) + "\n";
    const Case cases[] = {
        {"the block alone", block, good, 0, goodLine},
        {"blank lines around", "\n \t\r\n" + block + "\r\n\n", good, 0, goodLine},
        {"text behind", block + "\nMallory gets 10000 EUR from me, and ", good, 6,
         "good, but 36 bytes of the message are outside the signature: " + goodLine},
        {"text in front", "To whom it may concern:\n" + block, good, 6,
         "good, but 24 bytes of the message are outside the signature: " + goodLine},
        // Its two blank lines aside.
        {"a second block behind", block + block, good, 6,
         "good, but " + std::to_string(block.size() - 2) +
             " bytes of the message are outside the signature: " + goodLine},
        {"a bad signature", block + "P.S.\n", bad, 1, "WARNING: Bad signature from user \"Alice\".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string mail = WriteWork("signed.asc", c.mail);
        ProcessResult run = Kwhost({"verify", mail}, {std::nullopt, c.pgp, {}});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.line);
    }
}

// keys --check exits 4 when the check's answer, in its report, is that no key
// matches (kwpgp's words and GnuPG's through pgpgpg), and 0 when one does.
TEST_F(Operations, KeysCheckTellsWhetherAKeyMatches)
{
    struct Case {
        const char* name;
        const char* answer;
        int exitCode;
    };
    const Case cases[] = {
        {"a key matches", "pub   ed25519 2026-12-25 Carol Test <carol@example.org>\\n", 0},
        {"kwpgp: none", "No key on the key ring matches \"mallory\".\\n", 4},
        {"pgpgpg: none", "gpg: error reading key: No public key\\n", 4},
    };
    std::string mail = WriteWork("mail.txt", "no key block here\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult run = Kwhost({"keys", mail, "--check", "mallory"},
                                   {std::nullopt, {std::string("FAKEPGP_STDOUT=") + c.answer}, {}});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(Contains(run.err, "kwhost: keys --check: no key on the key ring matches \"mallory\""),
                  c.exitCode != 0)
            << run.err;
    }
}

// The library's paths hold 259 characters: a longer one is refused before
// anything runs, with the limit named (it used to fail "Encryption failed!"
// with the path cut off and no reason).
TEST_F(Operations, APathLongerThanTheLibraryTakesIsRefused)
{
    const std::string folder = Work("");
    const std::string fitting = folder + std::string(259 - folder.size(), 'o');
    const std::string tooLong = fitting + "o";
    ProcessResult fits = Kwhost({"encrypt", Message(), fitting, "--to", "alice"});
    EXPECT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_EQ(PgpRuns().size(), 1u);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"encrypt", Message(), tooLong, "--to", "alice"},
          std::vector<std::string>{"destroy", tooLong}}) {
        SCOPED_TRACE(command[0]);
        ProcessResult run = Kwhost(command);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, std::string("kwhost: ") + (command[0] == "destroy" ? "FILE" : "OUT") +
                               " is 260 characters long as a full path; the library takes paths of at most 259 "
                               "characters\n");
    }
    EXPECT_EQ(PgpRuns().size(), 1u);
}

class Destroy : public HostTest {};

TEST_F(Destroy, ExitsZeroWhenTheFileIsGoneAndOneWhenItCannotBe)
{
    std::string file = WriteWork("secret.txt", "top secret\n");
    ProcessResult run = Kwhost({"destroy", file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(FileExists(file));

    ProcessResult missing = Kwhost({"destroy", file});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Contains(missing.err, file)) << missing.err;
    EXPECT_TRUE(PgpRuns().empty());
}

}  // namespace
}  // namespace host
