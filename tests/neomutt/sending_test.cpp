// Sending mail: the mail client as Debian installs it with PGPKW's settings
// encrypts to several recipients and to the sender's own key, signs inline
// and as PGP/MIME, and signs and encrypts; gpg itself then checks each mail
// that reached the stand-in sendmail.
#include "e2e/support/keyring.h"
#include "support/files.h"
#include "support/mailbox.h"
#include "support/mailclient.h"
#include "support/scratch_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

using pgpkw::test::Contains;

// One line without its newline, so the tests can look for it as a substring and add "\n" where
// they compare a whole output.
constexpr char kText[] = "A word that Alice sends.";
constexpr char kDaveAddress[] = "dave@example.org";

std::string Gpg(const std::vector<std::string>& arguments, const std::string& input = {})
{
    return e2e::SharedKeyRing().Gpg(arguments, input);
}

// With --passphrase-fd 0 gpg takes the first line of its standard input as the pass phrase and
// reads the message from what follows, so the pass phrase must come first and end in a newline.
std::string WithPassphrase(const std::string& input)
{
    return std::string(e2e::kAlicePassphrase) + "\n" + input;
}

// The armoured block that begins with `begin` ("-----BEGIN PGP MESSAGE-----").
std::string Block(const std::string& mail, const std::string& kind)
{
    std::string begin = "-----BEGIN " + kind + "-----";
    // A clear-signed message has no END line of its own: it closes with that of its signature. So
    // "PGP SIGNED MESSAGE" runs to "-----END PGP SIGNATURE-----", while "PGP MESSAGE" runs to
    // "-----END PGP MESSAGE-----".
    std::string end = "-----END " + (kind == "PGP SIGNED MESSAGE" ? std::string("PGP SIGNATURE") : kind) + "-----\n";
    std::size_t from = mail.find(begin);
    // The search starts at `from`, so an END line further up cannot match. If BEGIN was not found,
    // `from` is npos and this search finds nothing either.
    std::size_t to = mail.find(end, from);
    if (from == std::string::npos || to == std::string::npos)
        return {};
    // The block keeps its END line and that line's newline. When either line is lacking the result
    // is empty, which the callers assert against.
    return mail.substr(from, to + end.size() - from);
}

// The key IDs that a message is encrypted to.
std::set<std::string> Recipients(const std::string& message)
{
    std::set<std::string> recipients;
    // --list-only keeps gpg from decrypting, so this needs no pass phrase.
    std::istringstream packets(Gpg({"--list-only", "--list-packets"}, message));
    for (std::string line; std::getline(packets, line);) {
        // In "keyid 0123456789ABCDEF" the label takes 6 characters and the long key ID the next
        // 16. Other packets, such as signatures, carry a keyid too, hence the test for the line's
        // beginning.
        std::size_t keyId = line.find("keyid ");
        if (line.rfind(":pubkey enc packet:", 0) == 0 && keyId != std::string::npos)
            recipients.insert(line.substr(keyId + 6, 16));
    }
    return recipients;
}

class Sending : public ::testing::TestWithParam<const mail::MailClient*> {
protected:
    void SetUp() override
    {
        // The session needs the test's parameter, so it is built here and not with the fixture.
        // Each test gets its own.
        m_session.emplace(*GetParam());
        m_session->Start();
    }
    void TearDown() override
    {
        // The session answers this question, so it has to be asked before the reset.
        EXPECT_TRUE(m_session->LeftInTemp().empty())
            << "left in kwhost's temp folder: " << ::testing::PrintToString(m_session->LeftInTemp());
        m_session.reset();
    }
    mail::ClientSession& Session() { return *m_session; }

private:
    std::optional<mail::ClientSession> m_session;
};

TEST_P(Sending, EncryptsToEveryRecipientAndTheSender)
{
    Session().Compose(std::string(kDaveAddress) + ", erin@example.org", "to two", kText);
    Session().ChooseSecurity("e");
    ASSERT_TRUE(Session().ExpectOnScreen("Security: Encrypt"));
    std::string message = Block(Session().Send(), "PGP MESSAGE");
    ASSERT_FALSE(message.empty());
    EXPECT_FALSE(Contains(message, kText));

    // The message should be encrypted to the encryption subkeys of all three. Comparing whole sets
    // catches a missing recipient as well as one too many. Alice is not among the addressees, so
    // her key shows that the client added the sender.
    std::set<std::string> expected;
    for (const char* userId : {mail::kDave, mail::kErin, e2e::kAlice})
        for (const std::string& keyId : mail::EncryptionKeyIds(userId))
            expected.insert(keyId);
    EXPECT_EQ(Recipients(message), expected);
    std::string decrypted =
        Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--decrypt"}, WithPassphrase(message));
    // No status lines were asked for here, so the output is the text alone and can be compared
    // exactly.
    EXPECT_EQ(decrypted, std::string(kText) + "\n");
}

TEST_P(Sending, SignsInline)
{
    Session().Compose(kDaveAddress, "signed inline", kText);
    Session().ChooseSecurity("s");
    ASSERT_TRUE(Session().ExpectOnScreen("Security: Sign (inline PGP)"));
    std::string signedText = Block(Session().Send(), "PGP SIGNED MESSAGE");
    ASSERT_FALSE(signedText.empty());
    EXPECT_TRUE(Contains(signedText, kText));
    // Descriptor 1 puts gpg's status lines into the output that Gpg returns. GOODSIG names the
    // signer's user ID, which the second check compares with Alice's.
    std::string status = Gpg({"--status-fd", "1", "--verify"}, signedText);
    EXPECT_TRUE(Contains(status, "[GNUPG:] GOODSIG ")) << status;
    EXPECT_TRUE(Contains(status, e2e::kAlice)) << status;
}

TEST_P(Sending, SignsAsPgpMime)
{
    Session().Compose(kDaveAddress, "signed mime", kText);
    Session().ChooseSecurity("s");
    // "s" alone leaves the client at inline PGP, as SignsInline expects; "i" after it switches the
    // format to PGP/MIME.
    Session().ChooseSecurity("i");
    ASSERT_TRUE(Session().ExpectOnScreen("Security: Sign (PGP/MIME)"));
    std::string sent = Session().Send();
    ASSERT_TRUE(Contains(sent, "Content-Type: multipart/signed;")) << sent;
    // The signed part stands between the first two boundary lines.
    std::size_t boundaryAt = sent.find("boundary=\"");
    ASSERT_NE(boundaryAt, std::string::npos) << sent;
    // Skips the 10 characters of `boundary="`, so that the value runs from here to the next quote.
    boundaryAt += 10;
    // boundary="abc" gives "\n--abc". The newline is included because MIME counts it to the
    // delimiter and not to the part before it.
    std::string boundary = "\n--" + sent.substr(boundaryAt, sent.find('"', boundaryAt) - boundaryAt);
    std::size_t partStart = sent.find(boundary + "\n");
    ASSERT_NE(partStart, std::string::npos) << sent;
    partStart += boundary.size() + 1;
    // The part ends before the delimiter's newline. One byte more or less and the signature would
    // not verify.
    std::size_t partEnd = sent.find(boundary, partStart);
    ASSERT_NE(partEnd, std::string::npos) << sent;
    std::string part = sent.substr(partStart, partEnd - partStart);
    EXPECT_TRUE(Contains(part, kText)) << part;
    std::string signature = Block(sent.substr(partEnd), "PGP SIGNATURE");
    ASSERT_FALSE(signature.empty()) << sent;

    pgpkw::test::ScratchDir files("kwmail-check");
    // For a detached signature gpg wants the signature file first and the signed data second. The
    // mail arrives with LF line ends, but the signature covers CR LF, so the part is converted
    // before the check.
    std::string status = Gpg({"--status-fd", "1", "--verify", files.Write("signature.asc", signature),
                              files.Write("part", mail::WithCrLf(part))});
    EXPECT_TRUE(Contains(status, "[GNUPG:] GOODSIG ")) << status;
    EXPECT_TRUE(Contains(status, e2e::kAlice)) << status;
}

TEST_P(Sending, SignsAndEncrypts)
{
    Session().Compose(kDaveAddress, "signed secret", kText);
    Session().ChooseSecurity("b");
    ASSERT_TRUE(Session().ExpectOnScreen("Security: Sign, Encrypt"));
    std::string message = Block(Session().Send(), "PGP MESSAGE");
    ASSERT_FALSE(message.empty());
    EXPECT_FALSE(Contains(message, kText));
    // Alice reads her own copy, and sees her signature.
    std::string out = Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--status-fd", "1", "--decrypt"},
                          WithPassphrase(message));
    // The status lines share this output with the text, so the test looks for the text within it.
    EXPECT_TRUE(Contains(out, std::string(kText) + "\n")) << out;
    EXPECT_TRUE(Contains(out, "[GNUPG:] GOODSIG ")) << out;
    EXPECT_TRUE(Contains(out, e2e::kAlice)) << out;
}

// A reply to signed and encrypted mail quotes its text, not the signature
// advisory that the decryption gave: that went to the client's status.
TEST_P(Sending, ARepliesQuoteHoldsNoVerdict)
{
    const mail::Mail& original = mail::MailOf(mail::Kind::InlineSignedEncrypted);
    Session().OpenMail(mail::NumberOf(mail::Kind::InlineSignedEncrypted), true);
    ASSERT_TRUE(Session().ExpectOnScreen(original.text));
    // The reply goes out encrypted, as the original was, so Block looks for a PGP MESSAGE and the
    // quote can be read only after decryption.
    Session().Reply(kText);
    std::string message = Block(Session().Send(), "PGP MESSAGE");
    ASSERT_FALSE(message.empty());
    std::string reply =
        Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--decrypt"}, WithPassphrase(message));
    EXPECT_TRUE(Contains(reply, "> " + original.text + "\n")) << reply;
    EXPECT_TRUE(Contains(reply, kText)) << reply;
    // The first word belongs to the advisory's BEGIN line, the second to the verdict line; neither
    // may reach the correspondent in the quote.
    for (const char* verdict : {"ADVISORY", "Good signature"})
        EXPECT_FALSE(Contains(reply, verdict)) << reply;
}

INSTANTIATE_TEST_SUITE_P(Mail, Sending, ::testing::Values(&mail::Neomutt(), &mail::Mutt()),
                         [](const ::testing::TestParamInfo<const mail::MailClient*>& info) {
                             return info.param->name;
                         });

}  // namespace
