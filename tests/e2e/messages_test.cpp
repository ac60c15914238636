// Encrypting, signing and decrypting mail through kwhost with the PGP under test.
#include "support/end_to_end_fixture.h"

namespace e2e {
namespace {

constexpr char kBody[] = "Dear Bob,\nthe meeting is at noon.\n";
class Messages : public EndToEndTest {
protected:
    // kwhost encrypt of kBody to Alice; the armoured block.
    std::string EncryptedToAlice()
    {
        std::string in = WriteWork("plain.txt", kBody);
        ProcessResult run = Kwhost({"encrypt", in, Work("encrypted.asc"), "--to", "alice@example.org"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadFile(Work("encrypted.asc"));
    }
};

TEST_F(Messages, EncryptThenDecryptGivesTheMessageBack)
{
    std::string block = EncryptedToAlice();
    EXPECT_EQ(block.rfind("-----BEGIN PGP MESSAGE-----\n", 0), 0u) << block;
    EXPECT_FALSE(Contains(block, "Dear Bob"));

    ProcessResult run = KwhostWithPassphrase({"decrypt", Work("encrypted.asc"), Work("decrypted.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // No signature, so no advisory and no report.
    EXPECT_EQ(ReadFile(Work("decrypted.txt")), kBody);
    EXPECT_FALSE(Contains(run.err, "failed")) << run.err;
}

TEST_F(Messages, PrefixAndTrailerAroundTheBlockComeBackByteForByte)
{
    // CR LF and LF lines, a blank line and a long line: nothing is translated.
    const std::string prefix =
        "From: Alice Test <alice@example.org>\r\nSubject: noon\r\n\r\nSee below.\n" + std::string(300, 'x') + "\n";
    const std::string trailer = "\n-- \r\nAlice\r\nAfter the block: -----END PGP MESSAGE----- quoted\n";
    std::string block = EncryptedToAlice();
    std::string mail = WriteWork("mail.txt", prefix + block + trailer);

    ProcessResult run = KwhostWithPassphrase({"decrypt", mail, Work("read.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), prefix + kBody + trailer);
}

TEST_F(Messages, SignAndEncryptThenDecryptGivesTheAdvisoryWithTheGoodLine)
{
    std::string in = WriteWork("plain.txt", kBody);
    ProcessResult sign =
        KwhostWithPassphrase({"sign", in, Work("signed.asc"), "--to", "alice@example.org", "--encrypt"});
    ASSERT_EQ(sign.exitCode, 0) << sign.err;
    EXPECT_EQ(ReadFile(Work("signed.asc")).rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);

    ProcessResult run = KwhostWithPassphrase({"decrypt", Work("signed.asc"), Work("read.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), kBody + Advisory(Pgp().goodLine));
}

// With --verdict-fd the advisory goes to the descriptor, as a mail client
// shows it, and the text is the message alone.
TEST_F(Messages, DecryptHandsTheAdvisoryToTheVerdictDescriptor)
{
    std::string in = WriteWork("plain.txt", kBody);
    ASSERT_EQ(KwhostWithPassphrase({"sign", in, Work("signed.asc"), "--to", "alice@example.org", "--encrypt"}).exitCode,
              0);

    ProcessResult run = KwhostWithPassphrase({"decrypt", Work("signed.asc"), Work("read.txt"), "--verdict-fd", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), kBody);
    EXPECT_EQ(run.out, "-----BEGIN PGPKW SIGNATURE ADVISORY-----\n" + Pgp().goodLine +
                           "\n-----END PGPKW SIGNATURE ADVISORY-----\n");
}

// Two recipients, each with a ring of their own: Alice reads the mail
// through kwhost, Dave, whose key only the sender's ring knows, with gpg on
// his own ring.
TEST_F(Messages, EncryptToTwoRecipientsEachOfThemDecrypts)
{
    constexpr char kDave[] = "Dave Test <dave@example.org>";
    GnupgHome dave("kwe2e-dave", "pinentry-mode loopback\ntrust-model always\nno-auto-key-locate\n");
    dave.GenerateKey(kDave, "", "sign,cert");
    dave.Gpg({"--pinentry-mode", "loopback", "--passphrase", "", "--quick-add-key", dave.Fingerprint(kDave), "cv25519",
              "encr", "never"});
    Ring().Gpg({"--import"}, dave.Gpg({"--armor", "--export", kDave}));
    // The ring is shared by the whole program: Dave leaves it again.
    struct LeaveRing {
        const KeyRing& ring;
        ~LeaveRing() { ring.Gpg({"--delete-key", "dave@example.org"}); }
    } leave{Ring()};

    std::string in = WriteWork("plain.txt", kBody);
    ProcessResult run = Kwhost({"encrypt", in, Work("encrypted.asc"), "--to", "alice@example.org", "dave@example.org"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string block = ReadFile(Work("encrypted.asc"));
    EXPECT_FALSE(Contains(block, "Dear Bob"));

    ProcessResult alice = KwhostWithPassphrase({"decrypt", Work("encrypted.asc"), Work("alice.txt")});
    EXPECT_EQ(alice.exitCode, 0) << alice.err;
    EXPECT_EQ(ReadFile(Work("alice.txt")), kBody);
    EXPECT_EQ(dave.Gpg({"--decrypt"}, block), kBody);
}

TEST_F(Messages, EncryptToAnUnknownUserIdFailsWithTheReportAndNoOutput)
{
    std::string in = WriteWork("plain.txt", kBody);
    ProcessResult run = Kwhost({"encrypt", in, Work("encrypted.asc"), "--to", "nobody@example.org"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.err, "Encryption failed!  (Empty file will be sent.)")) << run.err;
    // The report holds PGP's own messages.
    EXPECT_TRUE(Contains(run.err, Pgp().unknownRecipientLine)) << run.err;
    EXPECT_FALSE(FileExists(Work("encrypted.asc")));
}

// A clear-signed message has no "-----BEGIN PGP MESSAGE" line, so the
// default BeginPGP finds no block: PGP is given nothing, and that is a failed
// decryption, the mail through unchanged, with no advisory (kwhost sees the
// report and exits 1). verify is the command for such mail (see the verdict
// tests).
TEST_F(Messages, DecryptOfAClearSignedMessageFailsAndKeepsItWhole)
{
    std::string in = WriteWork("plain.txt", kBody);
    ASSERT_EQ(KwhostWithPassphrase({"sign", in, Work("signed.asc")}).exitCode, 0);
    std::string signedMail = ReadFile(Work("signed.asc"));
    ASSERT_EQ(signedMail.rfind("-----BEGIN PGP SIGNED MESSAGE-----\n", 0), 0u) << signedMail;

    ProcessResult run = KwhostWithPassphrase({"decrypt", Work("signed.asc"), Work("read.txt")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "Decryption failed!")) << run.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), signedMail);
}

}  // namespace
}  // namespace e2e
