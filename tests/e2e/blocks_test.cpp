// What PGP is given of a mail when it is decrypted: the first block alone.
// A signed text in front of the block and a second block behind it have no
// say in its verdict, and text from outside the block never reads as covered
// by the advisory, with the real pgp.
#include "support/openpgp_packets.h"
#include "support/end_to_end_fixture.h"

#include <string>
#include <vector>

namespace e2e {
namespace {

constexpr char kBody[] = "Dear Bob,\nthe meeting is at noon.\n";
constexpr char kAgreed[] = "I, Alice, agree to pay Bob 100 EUR.\n";
constexpr char kMallory[] = "\nMallory gets 10000 EUR from me, and ";

class Blocks : public EndToEndTest {
protected:
    // kwhost's own messages from Alice: encrypted to her, signed and
    // encrypted, clear-signed.
    std::string EncryptedToAlice(const std::string& text)
    {
        ProcessResult run =
            Kwhost({"encrypt", WriteWork("plain.txt", text), Work("encrypted.asc"), "--to", "alice@example.org"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadFile(Work("encrypted.asc"));
    }
    std::string SignedAndEncryptedByAlice(const std::string& text)
    {
        ProcessResult run = KwhostWithPassphrase(
            {"sign", WriteWork("plain.txt", text), Work("signed.asc"), "--to", "alice@example.org", "--encrypt"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadFile(Work("signed.asc"));
    }
    std::string ClearSignedByAlice(const std::string& text)
    {
        ProcessResult run = KwhostWithPassphrase({"sign", WriteWork("plain.txt", text), Work("signed.asc")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadFile(Work("signed.asc"));
    }
    // Alice's signature over the text, armoured, not encrypted; gpg's
    // "-z 0" leaves the text as it is in the packets.
    std::string SignedByAlice(const std::string& text)
    {
        return Ring().Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--local-user", kAlice, "-z", "0",
                           "--armor", "--sign", "--output", "-", WriteWork("to-sign.txt", text)},
                          std::string(kAlicePassphrase) + "\n");
    }
    // The same with a letter of its text changed and the armour's checksum
    // mended: a bad signature.
    std::string BadlySignedByAlice(const std::string& text)
    {
        std::string packets = Dearmour(SignedByAlice(text));
        std::size_t at = packets.find("100");
        EXPECT_NE(at, std::string::npos);
        packets[at] = '9';
        return Armour(packets);
    }

    ProcessResult Decrypt(const std::string& mail, const std::string& passphrase = kAlicePassphrase,
                          const std::string& extraSettings = "")
    {
        return Kwhost({"decrypt", WriteWork("mail.txt", mail), Work("read.txt")}, {passphrase, {}, extraSettings});
    }

    // A decryption that failed: the report, kwhost's exit 1, the mail
    // through unchanged and no advisory in it.
    void ExpectFailed(const ProcessResult& run, const std::string& mail)
    {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "Decryption failed!")) << run.err;
        EXPECT_EQ(ReadFile(Work("read.txt")), mail);
        EXPECT_FALSE(Contains(ReadFile(Work("read.txt")), "ADVISORY"));
    }
};

// Armour with a letter of its base64 body changed: damaged ciphertext.
std::string Damaged(std::string armour)
{
    std::size_t at = armour.find("\n\n") + 20;
    armour[at] = armour[at] == 'A' ? 'B' : 'A';
    return armour;
}

// A clear-signed text of a signer whose key is on the ring, then an
// encrypted block that PGP cannot decrypt: the failure it is, with no Good
// advisory over the signed text (PGP used to read the whole mail, check the
// signed text, fail the block, and the decision took the verdict).
TEST_F(Blocks, AFailedDecryptionBehindASignedTextIsAFailure)
{
    const std::string signedText = ClearSignedByAlice(kAgreed);
    const std::string encrypted = EncryptedToAlice(kBody);
    struct Case {
        const char* name;
        std::string block;
        std::string passphrase;
    };
    const Case cases[] = {
        {"a wrong pass phrase", encrypted, "not alice's pass phrase"},
        {"damaged ciphertext", Damaged(encrypted), kAlicePassphrase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mail = "From the list:\n" + signedText + "\n" + c.block + "Bye\n";
        ExpectFailed(Decrypt(mail, c.passphrase), mail);
    }
}

// A second block of any kind behind the first leaves the first to decrypt,
// with the verdict of the first alone; the second reaches the output as it
// stands, a bad signature too.
TEST_F(Blocks, TheFirstBlockDecryptsWhateverFollowsIt)
{
    const std::string first = SignedAndEncryptedByAlice(kBody);
    const std::string encrypted = EncryptedToAlice("Another text.\n");
    struct Case {
        const char* name;
        std::string second;
    };
    const Case cases[] = {
        {"a badly signed block", BadlySignedByAlice(kAgreed)},
        {"an encrypted block", encrypted},
        {"a signed block", SignedByAlice(kAgreed)},
        {"a clear-signed text", ClearSignedByAlice(kAgreed)},
        {"a damaged block", Damaged(encrypted)},
        {"a public key block", Ring().Gpg({"--armor", "--export", kAlice})},
        {"a block without an end", "-----BEGIN PGP MESSAGE-----\n\nhQIMA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult run = Decrypt("Hello,\n" + first + "\n" + c.second + "Bye\n");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(Contains(run.err, "failed")) << run.err;
        EXPECT_FALSE(Contains(run.err, "Invalid PGP signature!")) << run.err;
        EXPECT_EQ(ReadFile(Work("read.txt")),
                  "Hello,\n" + std::string(kBody) + Advisory(Pgp().goodLine) + "\n" + c.second + "Bye\n");
    }
}

// The verdict is the first block's in the other order too: a bad signature
// in front of a good block is bad, and says so.
TEST_F(Blocks, ABadlySignedFirstBlockIsBadWhateverFollowsIt)
{
    const std::string bad = BadlySignedByAlice(kAgreed);
    const std::string good = SignedByAlice(kBody);
    ProcessResult run = Decrypt(bad + good);
    EXPECT_TRUE(Contains(run.err, "Invalid PGP signature!")) << run.err;
    std::string read = ReadFile(Work("read.txt"));
    std::size_t advisory = read.find(Advisory(Pgp().badLine));
    ASSERT_NE(advisory, std::string::npos) << read;
    EXPECT_EQ(read.substr(advisory), Advisory(Pgp().badLine) + good);
    EXPECT_FALSE(Contains(read, Pgp().goodLine)) << read;
}

// A signed block, not encrypted, in the mail: its text and the good advisory.
TEST_F(Blocks, ASignedFirstBlockDecryptsToItsText)
{
    ProcessResult run = Decrypt("Hello,\n" + SignedByAlice(kAgreed) + "Bye\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), "Hello,\n" + std::string(kAgreed) + Advisory(Pgp().goodLine) + "Bye\n");
}

// Text written behind a signed message, its last line without a line end,
// never reads as signed: with the shipped markers a clear-signed message is
// no block, which is a failed decryption; with markers that take it for one,
// the advisory stands right behind the signed text and the added text
// behind the advisory. A signed text whose last line has no line end gets
// one in front of the advisory.
TEST_F(Blocks, TextBehindASignedMessageIsNotCoveredByItsAdvisory)
{
    const std::string signedText = ClearSignedByAlice(kAgreed);
    const std::string mail = signedText + kMallory;
    {
        SCOPED_TRACE("the shipped markers");
        ExpectFailed(Decrypt(mail), mail);
    }
    {
        SCOPED_TRACE("markers that take a clear-signed message for a block");
        ProcessResult run = Decrypt(mail, kAlicePassphrase, "BeginPGP=-----BEGIN PGP\nEndPGP=-----END PGP\n");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(Work("read.txt")), kAgreed + Advisory(Pgp().goodLine) + kMallory);
    }
    {
        SCOPED_TRACE("a signed text without a line end at its end");
        const std::string agreed = "I, Alice, agree";
        ProcessResult run = Decrypt(SignedByAlice(agreed) + kMallory);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(Work("read.txt")), agreed + "\r\n" + Advisory(Pgp().goodLine) + kMallory);
    }
}

}  // namespace
}  // namespace e2e
