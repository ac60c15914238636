// contrib/neomuttrc at work: Debian's neomutt, in a tmux terminal, reads a
// mailbox with a mail encrypted to Alice, one that she clear-signed and a
// forged copy of that, shows the decrypted text and the verdicts that
// kwhost's runs of the real pgp give, and sends an encrypted reply (to a
// file, through a stand-in for sendmail) that pgp decrypts again.
#include "e2e/support/keyring.h"
#include "e2e/support/pgpprograms.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/text.h"
#include "host/support/terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace {

using pgpkw::test::Contains;
using pgpkw::test::FileExists;
using pgpkw::test::FindOnPath;
using pgpkw::test::ProcessRequest;
using pgpkw::test::ProcessResult;
using pgpkw::test::ReadFile;
using pgpkw::test::RunProcess;
using pgpkw::test::ScratchDir;
using pgpkw::test::WriteFile;

constexpr char kSignedText[] = "A signed word from Alice.";
constexpr char kReplyText[] = "My encrypted answer.";

std::string Mail(const std::string& sender, const std::string& from, const std::string& subject,
                 const std::string& minute, const std::string& body)
{
    return "From " + sender + " Thu Dec 24 00:" + minute + ":00 2026\n" + "From: " + from + "\n" +
           "To: " + e2e::kAlice + "\nSubject: " + subject + "\nDate: Thu, 24 Dec 2026 00:" + minute +
           ":00 +0000\nMessage-ID: <" + subject + "@example.org>\n\n" + body + "\n";
}

// The signed text with one word changed on the way.
std::string Tampered(std::string signedMail)
{
    std::size_t word = signedMail.find("signed word");
    return signedMail.replace(word, 6, "forged");
}

class Neomutt : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_neomutt = FindOnPath("neomutt");
        ASSERT_FALSE(m_neomutt.empty()) << "these tests need neomutt (scripts/setup installs it)";
        m_scratch.emplace("kwneomutt");
        m_root = m_scratch->Path();
        for (const char* folder : {"temp", "windows", "mail", "neomutt-tmp"})
            m_scratch->MakeDirectory(folder);
        const e2e::KeyRing& ring = e2e::SharedKeyRing();
        std::string aliceSigned = ring.Gpg(
            {"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--local-user", e2e::kAlice, "--clearsign"},
            std::string(e2e::kAlicePassphrase) + "\n" + kSignedText + "\n");
        WriteFile(
            m_root + "/mail/inbox",
            Mail("bob@example.org", "Bob Test <bob@example.org>", "secret", "00", ring.BobSignedEncryptedToAlice()) +
                Mail("alice@example.org", e2e::kAlice, "signed", "01", aliceSigned) +
                Mail("alice@example.org", e2e::kAlice, "tampered", "02", Tampered(aliceSigned)));
        // The stand-in for sendmail keeps the mail; it appears whole.
        WriteFile(m_root + "/sendmail",
                  "#!/bin/sh\ncat >\"" + Sent() + ".part\" && mv \"" + Sent() + ".part\" \"" + Sent() + "\"\n", 0755);
        WriteFile(m_root + "/editor", std::string("#!/bin/sh\nprintf '%s\\n' '") + kReplyText + "' >\"$1\"\n", 0755);
        WriteFile(m_root + "/neomuttrc", "set folder=" + m_root +
                                             "/mail\n"
                                             "set spoolfile=" +
                                             m_root +
                                             "/mail/inbox\n"
                                             "set mbox_type=mbox\n"
                                             "set tmpdir=" +
                                             m_root +
                                             "/neomutt-tmp\n"
                                             "set from=\"" +
                                             e2e::kAlice +
                                             "\"\n"
                                             "set sendmail=\"" +
                                             m_root +
                                             "/sendmail\"\n"
                                             "set editor=\"" +
                                             m_root +
                                             "/editor\"\n"
                                             "set record=\"\"\n"
                                             "set include=no\n"
                                             "set fast_reply\n"
                                             "set sort=date\n"
                                             "unset wait_key\n"
                                             "unset pgp_self_encrypt\n"
                                             "set crypt_autoencrypt\n"
                                             "source " PGPKW_SOURCE_DIR "/contrib/neomuttrc\n");
        m_terminal = std::make_unique<host::Terminal>(m_root);
    }

    void TearDown() override
    {
        m_terminal.reset();
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(m_root + "/temp"))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << "left in TEMP: " << ::testing::PrintToString(left);
        m_scratch.reset();
    }

    std::string Sent() const { return m_root + "/sent"; }
    host::Terminal& Screen() { return *m_terminal; }

    // neomutt as a user starts it: kwhost on the PATH, TEMP set.
    void Start()
    {
        std::vector<std::string> environment = {
            "HOME=" + m_root,
            "PATH=" PGPKW_BIN_DIR ":/usr/bin:/bin",
            "GNUPGHOME=" + e2e::SharedKeyRing().Home(),
            "TEMP=" + m_root + "/temp",
            "WINDIR=" + m_root + "/windows",
            "LANG=C.UTF-8",
        };
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                environment.push_back(std::string(name) + "=" + value);
        Screen().Start({m_neomutt, "-n", "-F", m_root + "/neomuttrc"}, environment);
        ExpectOnScreen("secret");
    }

    // Waits for the text on the screen, and says what was there instead.
    void ExpectOnScreen(const std::string& text)
    {
        std::vector<std::string> lines = Screen().WaitForText(text);
        std::string screen;
        for (const std::string& line : lines)
            screen += line + "\n";
        EXPECT_TRUE(host::ScreenHolds(lines, text)) << "not on the screen: " << text << "\n" << screen;
    }

    // The mail that the stand-in sendmail got, once it is there.
    std::string WaitForSentMail()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!FileExists(Sent()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ReadFile(Sent());
    }

    void OpenSignedMail()
    {
        Screen().Press("j");
        Screen().Press("Enter");
        ExpectOnScreen("PGP signature successfully verified");
    }

private:
    std::string m_neomutt;
    std::optional<ScratchDir> m_scratch;
    std::string m_root;
    std::unique_ptr<host::Terminal> m_terminal;
};

TEST_F(Neomutt, ShowsTheDecryptedTextOfAnEncryptedMail)
{
    Start();
    Screen().Press("Enter");
    ExpectOnScreen("Enter PGP passphrase:");
    Screen().Type(e2e::kAlicePassphrase);
    Screen().Press("Enter");
    ExpectOnScreen("PGP message successfully decrypted");
    ExpectOnScreen("A secret word from Bob.");
    // The advisory that kwhost's decrypt puts behind the text: Bob's key is
    // not on the ring.
    ExpectOnScreen("-----BEGIN PGPKW SIGNATURE ADVISORY-----");
    ExpectOnScreen(e2e::TestedPgp().noKeyLine);
    // Its CR LF line ends do not show.
    EXPECT_FALSE(host::ScreenHolds(Screen().Lines(), "^M"));
}

// A wrong pass phrase gives no text: neomutt says so and forgets it.
TEST_F(Neomutt, AWrongPassphraseShowsThatTheMailCouldNotBeDecrypted)
{
    Start();
    Screen().Press("Enter");
    ExpectOnScreen("Enter PGP passphrase:");
    Screen().Type("not Alice's pass phrase");
    Screen().Press("Enter");
    ExpectOnScreen("Could not decrypt PGP message");
    EXPECT_FALSE(host::ScreenHolds(Screen().Lines(), "A secret word from Bob."));
}

// neomutt shows PGP's lines two columns in: a verdict line of 80 characters
// wraps on the 80-column screen, at the last blank that leaves the first
// part within 78 columns.
std::string FirstScreenLineOf(const std::string& verdictLine)
{
    constexpr std::size_t kRoom = 80 - 2;
    if (verdictLine.size() <= kRoom)
        return verdictLine;
    return verdictLine.substr(0, verdictLine.rfind(' ', kRoom));
}

TEST_F(Neomutt, ShowsTheGoodSignatureOfASignedMail)
{
    Start();
    OpenSignedMail();
    ExpectOnScreen(FirstScreenLineOf(e2e::TestedPgp().goodLine));
    ExpectOnScreen(kSignedText);
}

// A bad signature is shown as PGP's verdict, and neomutt does not count it
// as verified.
TEST_F(Neomutt, ShowsABadSignatureAsNotVerified)
{
    Start();
    Screen().Press("j");
    Screen().Press("j");
    Screen().Press("Enter");
    ExpectOnScreen("PGP signature could NOT be verified");
    ExpectOnScreen(FirstScreenLineOf(e2e::TestedPgp().badLine));
    EXPECT_FALSE(host::ScreenHolds(Screen().Lines(), "successfully verified"));
}

TEST_F(Neomutt, SendsAnEncryptedReplyThatPgpDecrypts)
{
    Start();
    OpenSignedMail();
    Screen().Press("r");
    ExpectOnScreen("Security: Encrypt (inline PGP)");
    Screen().Press("y");
    // neomutt asks which key and, as GnuPG calls none valid under "trust
    // model always", whether to take it.
    ExpectOnScreen("PGP keys matching <alice@example.org>");
    Screen().Press("Enter");
    ExpectOnScreen("Do you really want to use the key?");
    Screen().Press("y");
    std::string mail = WaitForSentMail();
    ASSERT_TRUE(Contains(mail, "-----BEGIN PGP MESSAGE-----")) << mail;
    EXPECT_FALSE(Contains(mail, kReplyText)) << mail;
    ExpectOnScreen("Mail sent");

    ProcessRequest pgp;
    pgp.argv = {e2e::SharedKeyRing().Pgp(), "+bat", "-f"};
    pgp.environment = {"GNUPGHOME=" + e2e::SharedKeyRing().Home(), "PATH=/usr/bin:/bin", "PGPPASSFD=3"};
    pgp.input = mail.substr(mail.find("-----BEGIN PGP MESSAGE-----"));
    pgp.fd3 = std::string(e2e::kAlicePassphrase) + "\n";
    ProcessResult decrypted = RunProcess(pgp);
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, std::string(kReplyText) + "\n") << decrypted.err;
}

// The README shows the file as it stands in contrib/.
TEST(NeomuttrcInTheReadme, IsTheFileInContrib)
{
    std::string readme = ReadFile(PGPKW_SOURCE_DIR "/README.md");
    const std::string opening = "```\n# PGPKW from neomutt:";
    std::size_t begin = readme.find(opening);
    ASSERT_NE(begin, std::string::npos) << "the README holds no neomuttrc";
    begin += 4;
    std::size_t end = readme.find("```\n", begin);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(readme.substr(begin, end - begin), ReadFile(PGPKW_SOURCE_DIR "/contrib/neomuttrc"));
}

}  // namespace
