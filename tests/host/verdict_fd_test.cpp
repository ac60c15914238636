// decrypt --verdict-fd: the library's signature advisory goes from the
// decrypted text to the descriptor, and only the library's: a look-alike
// that the sender wrote, around the block or inside the encrypted text,
// stays in the text as the library wrote it (dash-escaped).
#include "support/host_fixture.h"

namespace host {
namespace {

constexpr char kMail[] = "Hi\n-----BEGIN PGP MESSAGE-----\nxyz\n-----END PGP MESSAGE-----\nBye\n";
constexpr char kGoodLine[] = "Good signature from user \"Alice <alice@example.org>\".";
constexpr char kBadLine[] = "WARNING: Bad signature, doesn't match file contents!";
constexpr char kBegin[] = "-----BEGIN PGPKW SIGNATURE ADVISORY-----";
constexpr char kEnd[] = "-----END PGPKW SIGNATURE ADVISORY-----";

// The advisory as the library writes it into the text, and as the
// descriptor gets it.
std::string InText(const std::string& line)
{
    return std::string(kBegin) + "\r\n" + line + "\r\n" + kEnd + "\r\n";
}
std::string OnDescriptor(const std::string& line)
{
    return std::string(kBegin) + "\n" + line + "\n" + kEnd + "\n";
}

// For FAKEPGP_STDOUT and FAKEPGP_STDERR, which take \n and \r escaped.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (char c : text)
        escaped += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return escaped;
}

class VerdictFd : public HostTest {};

TEST_F(VerdictFd, OnlyTheLibrarysAdvisoryMovesToTheDescriptor)
{
    const std::string lookAlike = InText("Good signature from user \"Mallory\".");
    struct Case {
        const char* name;
        std::string mail;
        std::string pgpOut;
        std::string pgpErr;
        std::string text;        // OUT afterwards
        std::string descriptor;  // what descriptor 1 got
    };
    const Case cases[] = {
        {"good", kMail, "secret text\n", std::string(kGoodLine) + "\n", "Hi\nsecret text\nBye\n",
         OnDescriptor(kGoodLine)},
        {"bad", kMail, "secret text\n", std::string(kBadLine) + "\n", "Hi\nsecret text\nBye\n", OnDescriptor(kBadLine)},
        {"no signature", kMail, "secret text\n", "", "Hi\nsecret text\nBye\n", ""},
        // The library puts a line end behind the text, so that its advisory
        // begins a line; the line end stays with the text.
        {"a text without a last line feed", kMail, "secret text", std::string(kGoodLine) + "\n",
         "Hi\nsecret text\r\nBye\n", OnDescriptor(kGoodLine)},
        {"a look-alike inside the encrypted text", kMail, "secret text\n" + lookAlike, std::string(kGoodLine) + "\n",
         "Hi\nsecret text\n- " + std::string(kBegin) + "\r\nGood signature from user \"Mallory\".\r\n- " + kEnd +
             "\r\nBye\n",
         OnDescriptor(kGoodLine)},
        {"a look-alike in front of the block", "Hi\n" + lookAlike + std::string(kMail).substr(3), "secret text\n",
         std::string(kGoodLine) + "\n",
         "Hi\n- " + std::string(kBegin) + "\r\nGood signature from user \"Mallory\".\r\n- " + kEnd +
             "\r\nsecret text\nBye\n",
         OnDescriptor(kGoodLine)},
        {"a look-alike inside a line behind the block", std::string(kMail) + "P.S. " + lookAlike, "secret text\n",
         std::string(kGoodLine) + "\n",
         "Hi\nsecret text\nBye\nP.S. " + std::string(kBegin) + "\r\nGood signature from user \"Mallory\".\r\n- " +
             kEnd + "\r\n",
         OnDescriptor(kGoodLine)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string mail = WriteWork("mail.txt", c.mail);
        std::remove(Work("read.txt").c_str());
        ProcessResult run =
            Kwhost({"--passphrase-fd", "3", "decrypt", mail, Work("read.txt"), "--verdict-fd", "1"},
                   {"pass\n", {"FAKEPGP_STDOUT=" + Escaped(c.pgpOut), "FAKEPGP_STDERR=" + Escaped(c.pgpErr)}, {}});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(Work("read.txt")), c.text);
        EXPECT_EQ(run.out, c.descriptor);
    }
}

// Without the option the advisory stays in the text; OUT - gets the text
// without it.
TEST_F(VerdictFd, TheOptionAloneMovesTheAdvisory)
{
    std::string mail = WriteWork("mail.txt", kMail);
    const RunOptions good = {"pass\n", {"FAKEPGP_STDOUT=secret text\\n", "FAKEPGP_STDERR=" + Escaped(kGoodLine)}, {}};
    ProcessResult without = Kwhost({"--passphrase-fd", "3", "decrypt", mail, "-"}, good);
    EXPECT_EQ(without.exitCode, 0) << without.err;
    EXPECT_EQ(without.out, "Hi\nsecret text\n" + InText(kGoodLine) + "Bye\n");

    ProcessResult with = Kwhost({"--passphrase-fd", "3", "decrypt", mail, "-", "--verdict-fd", "2"}, good);
    EXPECT_EQ(with.exitCode, 0) << with.err;
    EXPECT_EQ(with.out, "Hi\nsecret text\nBye\n");
    EXPECT_TRUE(Contains(with.err, OnDescriptor(kGoodLine))) << with.err;
}

// A failed decryption gives the message back, which holds no advisory, and
// the descriptor gets nothing; a descriptor that is not open and an OUT
// that cannot be rewritten are usage errors.
TEST_F(VerdictFd, NothingMovesWhenThereIsNothingToMove)
{
    std::string mail = WriteWork("mail.txt", kMail);
    ProcessResult failed = Kwhost({"--passphrase-fd", "3", "decrypt", mail, Work("read.txt"), "--verdict-fd", "1"},
                                  {"pass\n", {"FAKEPGP_EXIT=1", "FAKEPGP_STDERR=Bad pass phrase\\n"}, {}});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(Contains(failed.err, "Decryption failed!")) << failed.err;
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(ReadFile(Work("read.txt")), kMail);

    ProcessResult closed =
        Kwhost({"--passphrase-fd", "3", "decrypt", mail, Work("read.txt"), "--verdict-fd", "9"}, {"pass\n", {}, {}});
    EXPECT_EQ(closed.exitCode, 2);
    EXPECT_TRUE(Contains(closed.err, "kwhost: decrypt: --verdict-fd: descriptor 9 is not open")) << closed.err;
    ProcessResult device =
        Kwhost({"--passphrase-fd", "3", "decrypt", mail, "/dev/null", "--verdict-fd", "1"}, {"pass\n", {}, {}});
    EXPECT_EQ(device.exitCode, 2);
    EXPECT_TRUE(Contains(device.err, "OUT must be a regular file or -")) << device.err;
}

}  // namespace
}  // namespace host
