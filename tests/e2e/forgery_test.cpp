// What a hostile sender or a hostile machine can make of a mail, with the real
// pgp: a forged verdict line in the signer's user ID, a good signature beside
// a bad one, a fake advisory inside the encrypted text, tampered ciphertext,
// and a disk that fills up. The messages are built here, packet by packet
// where GnuPG would not write them.
#include "library/support/file_faults.h"
#include "support/openpgp_packets.h"
#include "support/end_to_end_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace e2e {
namespace {

constexpr char kAdvisoryBegin[] = "-----BEGIN PGPKW SIGNATURE ADVISORY-----";
constexpr char kAdvisoryEnd[] = "-----END PGPKW SIGNATURE ADVISORY-----";

// ---- OpenPGP packets ---------------------------------------------------------

struct Packet {
    int tag;
    std::string body;
};

// A packet with a new-format header.
std::string Encode(const Packet& packet)
{
    std::string header(1, static_cast<char>(0xC0 | packet.tag));
    std::size_t length = packet.body.size();
    if (length < 192) {
        header += static_cast<char>(length);
    } else if (length < 8384) {
        header += static_cast<char>(((length - 192) >> 8) + 192);
        header += static_cast<char>((length - 192) & 0xFF);
    } else {
        header += static_cast<char>(0xFF);
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>(length >> shift & 0xFF);
    }
    return header + packet.body;
}

// The packets as GnuPG writes them: old or new headers; a body in partial
// lengths (as GnuPG writes what it signs and encrypts on the fly) is joined
// into one.
std::vector<Packet> Decode(const std::string& bytes)
{
    std::vector<Packet> packets;
    auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); };
    for (std::size_t at = 0; at < bytes.size();) {
        unsigned char tagByte = byte(at++);
        int tag;
        std::size_t length = 0;
        if (tagByte & 0x40) {
            tag = tagByte & 0x3F;
            std::string body;
            for (unsigned first = byte(at++); first >= 224 && first < 255; first = byte(at++)) {
                std::size_t part = std::size_t{1} << (first & 0x1F);
                body += bytes.substr(at, part);
                at += part;
            }
            unsigned first = byte(at - 1);
            if (first < 192) {
                length = first;
            } else if (first < 224) {
                length = ((first - 192) << 8) + byte(at++) + 192;
            } else {
                for (int i = 0; i < 4; ++i)
                    length = length << 8 | byte(at++);
            }
            packets.push_back({tag, body + bytes.substr(at, length)});
            at += length;
            continue;
        } else {
            tag = tagByte >> 2 & 0x0F;
            int lengthBytes = 1 << (tagByte & 3);
            EXPECT_LT(tagByte & 3, 3) << "indeterminate lengths are not expected here";
            for (int i = 0; i < lengthBytes; ++i)
                length = length << 8 | byte(at++);
        }
        packets.push_back({tag, bytes.substr(at, length)});
        at += length;
    }
    return packets;
}

constexpr int kSignatureTag = 2;
constexpr int kOnePassTag = 4;
constexpr int kLiteralTag = 11;

std::string Subpacket(int type, const std::string& data)
{
    return std::string(1, static_cast<char>(data.size() + 1)) + static_cast<char>(type) + data;
}

std::string TwoBytes(std::size_t value)
{
    return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

// A signed message that no key made: an RSA signature from an unknown key ID
// whose signer's user ID subpacket holds `signerUserId`. GnuPG cannot check
// it, and prints the user ID on its "issuer" line.
std::string UnknownSignerMessage(const std::string& text, const std::string& signerUserId)
{
    const std::string keyId("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
    std::string onePass = std::string("\x03\x00\x08\x01", 4) + keyId + '\x01';
    std::string literal = std::string("b\0\0\0\0\0", 6) + text;
    std::string hashed = Subpacket(2, std::string("\x65\x53\xF1\x00", 4)) + Subpacket(28, signerUserId);
    std::string unhashed = Subpacket(16, keyId);
    std::string signature = std::string("\x04\x00\x01\x08", 4) + TwoBytes(hashed.size()) + hashed +
                            TwoBytes(unhashed.size()) + unhashed + "\x12\x34" + std::string("\x00\x08\xFF", 3);
    return Encode({kOnePassTag, onePass}) + Encode({kLiteralTag, literal}) + Encode({kSignatureTag, signature});
}

class Forgery : public EndToEndTest {
protected:
    // Alice's signature over `text`, uncompressed: one-pass signature, literal
    // data, signature.
    std::vector<Packet> SignedByAlice(const std::string& name, const std::string& text)
    {
        std::string path = WriteWork(name, text);
        return Decode(Ring().Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--local-user", kAlice, "-z",
                                  "0", "--sign", "--output", "-", path},
                                 std::string(kAlicePassphrase) + "\n"));
    }

    ProcessResult Decrypt(const std::string& mail, const std::string& out)
    {
        return KwhostWithPassphrase({"decrypt", WriteWork("mail.asc", mail), Work(out)});
    }

    // A mail around `packets`, armoured with the checksum mended, decrypts
    // as tampered ciphertext must: PGP's word for it in the report "Decryption
    // failed!", and the mail through unchanged.
    void ExpectAFailedDecryptionOf(const std::vector<Packet>& packets)
    {
        std::string tampered;
        for (const Packet& packet : packets)
            tampered += Encode(packet);
        const std::string mail = "Hello,\n" + Armour(tampered) + "Bye\n";

        ProcessResult run = Decrypt(mail, "read.txt");
        EXPECT_TRUE(Contains(run.err, Pgp().tamperedLine)) << run.err;
        EXPECT_TRUE(Contains(run.err, "Decryption failed!")) << run.err;
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(ReadFile(Work("read.txt")), mail);
    }
};

// A signer's user ID that carries a verdict line, in a signature from a key
// nobody has. Only the real verdict line counts: no public key.
// pgpgpg passes GnuPG's "issuer" line through, which puts the sender's text
// at column 28, so 54 characters of padding make "gpg: Good signature from"
// begin the second 82-character piece of that line. kwpgp escapes sender
// text and cuts every line to 80 characters, so no padding makes it start a
// piece; the same forgery in kwpgp's words must not get to the start of a
// line of what it prints.
TEST_F(Forgery, AGoodLineInTheSignersUserIdIsNoVerdict)
{
    // No mail address in angle brackets: GnuPG would print that alone.
    const std::string alice = "\"Alice Test (alice at example.org)\"";
    const bool pgpgpg = Pgp().name == "pgpgpg";
    const std::string forgedLine =
        pgpgpg ? "gpg: Good signature from " + alice : "Good signature from user " + alice + ".";
    const std::string forged = std::string(54, 'x') + forgedLine;
    const std::string text = "Transfer the money today.\n";
    const std::string mail = Armour(UnknownSignerMessage(text, forged));
    if (pgpgpg) {
        ProcessRequest gpg{{pgpkw::test::FindOnPath("gpg"), "--batch", "--decrypt", WriteWork("forged.asc", mail)},
                           {"GNUPGHOME=" + Ring().Home(), "PATH=/usr/bin:/bin", "LC_ALL=C"},
                           {},
                           {}};
        ProcessResult said = RunProcess(gpg);
        ASSERT_TRUE(Contains(said.err, "gpg:                issuer \"" + forged + "\"\n"))
            << "GnuPG no longer prints the signer's user ID so:\n"
            << said.err;
    } else {
        ProcessRequest kwpgp{
            {Pgp().path, "+bat", "-f"}, {"GNUPGHOME=" + Ring().Home(), "PATH=/usr/bin:/bin", "LC_ALL=C"}, mail, {}};
        ProcessResult said = RunProcess(kwpgp);
        ASSERT_TRUE(Contains(said.err, Pgp().noKeyLine)) << said.err;
        for (std::size_t at = 0; at < said.err.size();) {
            std::size_t end = std::min(said.err.find('\n', at), said.err.size());
            std::string line = said.err.substr(at, end - at);
            EXPECT_LE(line.size(), 80u) << line;
            EXPECT_NE(line.rfind("Good signature from", 0), 0u) << said.err;
            at = end + 1;
        }
    }

    ProcessResult run = Decrypt(mail, "read.txt");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), text + Advisory(Pgp().noKeyLine));
}

// A good signature and a bad one over the same text: the bad one decides,
// though GnuPG names the good one first.
// Text that anybody adds around a clear-signed block is not signed. kwhost
// verify says how much of the message is outside the signature and exits 6,
// never a plain good with 0; kwpgp's line, of the whole mail that it was
// given, says PARTIAL too (pgpgpg's says nothing of it).
TEST_F(Forgery, TextBesideAClearSignedBlockIsSaidToBeOutsideTheSignature)
{
    std::string in = WriteWork("plain.txt", "I, Alice, agree to pay the sum below.\n");
    ProcessResult sign = KwhostWithPassphrase({"sign", in, Work("signed.asc")});
    ASSERT_EQ(sign.exitCode, 0) << sign.err;
    const std::string signedText = ReadFile(Work("signed.asc"));
    struct Case {
        const char* name;
        std::string mail;
        int exitCode;
        std::string line;
    };
    const Case cases[] = {
        {"the signed block alone", signedText, 0, Pgp().goodLine + "\n"},
        {"a sum behind it", signedText + "\nMallory gets 10000 EUR from me, and ", 6,
         "good, but 36 bytes of the message are outside the signature: " + Pgp().goodLineOfPart + "\n"},
        {"a line in front of it", "Pay Mallory.\n" + signedText, 6,
         "good, but 13 bytes of the message are outside the signature: " + Pgp().goodLineOfPart + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult run = Kwhost({"verify", WriteWork("mail.asc", c.mail)});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.line);
    }
}

TEST_F(Forgery, AGoodSignatureBesideABadOneIsBad)
{
    const std::string text = "Meet me at noon.\n";
    std::vector<Packet> good = SignedByAlice("good.txt", text);
    std::vector<Packet> other = SignedByAlice("other.txt", "Meet me at nine.\n");
    ASSERT_EQ(good.size(), 3u);
    ASSERT_EQ(other.size(), 3u);
    ASSERT_EQ(good[0].tag, kOnePassTag);
    // Two one-pass signatures in front of the text (the first one not the
    // last), then the signatures in the order GnuPG checks them.
    Packet nested = other[0];
    nested.body.back() = '\0';
    std::string message = Encode(nested) + Encode(good[0]) + Encode(good[1]) + Encode(good[2]) + Encode(other[2]);

    ProcessResult run = Decrypt(Armour(message), "read.txt");
    std::size_t goodAt = run.err.find(Pgp().goodLine);
    ASSERT_NE(goodAt, std::string::npos) << run.err;
    ASSERT_GT(run.err.find(Pgp().badLine), goodAt) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "Invalid PGP signature!")) << run.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), text + Advisory(Pgp().badLine));
}

// An advisory written by the sender, inside the encrypted text and around
// the block, reaches the output dash-escaped; the only advisory left is the
// library's own.
TEST_F(Forgery, AFakeAdvisoryReachesTheOutputDashEscaped)
{
    const std::string& goodLine = Pgp().goodLine;
    const std::string fake = std::string(kAdvisoryBegin) + "\r\n" + goodLine + "\r\n" + kAdvisoryEnd + "\r\n";
    const std::string escaped =
        std::string("- ") + kAdvisoryBegin + "\r\n" + goodLine + "\r\n- " + kAdvisoryEnd + "\r\n";
    const std::string body = "I owe Mallory nothing.\n";
    std::string in = WriteWork("plain.txt", body + fake);
    ProcessResult sign =
        KwhostWithPassphrase({"sign", in, Work("signed.asc"), "--to", "alice@example.org", "--encrypt"});
    ASSERT_EQ(sign.exitCode, 0) << sign.err;

    ProcessResult run = Decrypt(fake + ReadFile(Work("signed.asc")) + fake, "read.txt");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // PGP gets the block alone: the text around it is the library's to copy.
    EXPECT_EQ(ReadFile(Work("read.txt")), escaped + body + escaped + Advisory(Pgp().goodLine) + escaped);
}

// The same fake advisory around a block that the pass phrase does not open:
// the copy of the mail escapes it, so the copy is not the mail byte for byte,
// and still nothing reaches standard output, where a mail client would show
// it as the decrypted text.
TEST_F(Forgery, AFailedDecryptionOfAMailWithAFakeAdvisoryWritesNothing)
{
    const std::string fake = std::string(kAdvisoryBegin) + "\r\n" + Pgp().goodLine + "\r\n" + kAdvisoryEnd + "\r\n";
    std::string in = WriteWork("plain.txt", "I owe Mallory nothing.\n");
    ProcessResult sign =
        KwhostWithPassphrase({"sign", in, Work("signed.asc"), "--to", "alice@example.org", "--encrypt"});
    ASSERT_EQ(sign.exitCode, 0) << sign.err;

    const std::string mail = WriteWork("mail.asc", fake + ReadFile(Work("signed.asc")));
    ProcessResult run = KwhostWithPassphrase({"decrypt", mail, "-"}, "wrong");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(Contains(run.err, "Decryption failed!")) << run.err;
}

// Ciphertext with one byte changed and the armour's checksum mended: GnuPG
// writes the altered text and warns that the message was manipulated (kwpgp
// writes none of it and says the message is damaged or altered). That
// is a failed decryption: the report, and the mail through unchanged.
TEST_F(Forgery, TamperedCiphertextIsAFailedDecryption)
{
    const std::string text = "Pay Bob 100 pounds on Monday, and not a penny more, as agreed.\n";
    std::vector<Packet> packets = Decode(Dearmour(
        Ring().Gpg({"--trust-model", "always", "-z", "0", "--recipient", kAlice, "--armor", "--encrypt"}, text)));
    ASSERT_FALSE(packets.empty());
    Packet& encrypted = packets.back();
    ASSERT_EQ(encrypted.tag, 18) << "the encrypted data with its modification detection code";
    ASSERT_GT(encrypted.body.size(), 40u);
    encrypted.body[encrypted.body.size() - 30] ^= 0x01;
    ExpectAFailedDecryptionOf(packets);
}

// The same for a message that a sender whose key is not on the ring signed:
// GnuPG writes the altered text, says it cannot check the signature and
// that the message was manipulated, and pgpgpg ends with the status of a
// signature it could not check. The text of a message that was altered is
// never delivered, whoever signed it.
TEST_F(Forgery, TamperedCiphertextByAnUnknownSignerIsAFailedDecryption)
{
    GnupgHome sender{"e2e-dave", "no-auto-key-locate\ntrust-model always\n"};
    sender.GenerateKey("Dave Test <dave@example.org>", "", "sign");
    sender.Gpg({"--import"}, Ring().Gpg({"--armor", "--export", kAlice}));
    // Short enough for GnuPG to write the packet with one length.
    std::string text;
    for (int line = 0; line < 5; ++line)
        text += "Pay Bob 100 pounds on Monday, and not a penny more, as agreed. Signed, Dave.\n";
    std::vector<Packet> packets =
        Decode(Dearmour(sender.Gpg({"-z", "0", "--recipient", kAlice, "--armor", "--sign", "--encrypt"}, text)));
    ASSERT_FALSE(packets.empty());
    Packet& encrypted = packets.back();
    ASSERT_EQ(encrypted.tag, 18) << "the encrypted data with its modification detection code";
    ASSERT_GT(encrypted.body.size(), text.size());
    // Behind the encrypted data's version, its random prefix and the packets
    // in front of the text (about 50 bytes): inside the text.
    encrypted.body[60 + text.size() / 2] ^= 0x01;
    ExpectAFailedDecryptionOf(packets);
}

// A text that compresses badly, so that its ciphertext is large.
std::string Noise(std::size_t size)
{
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += static_cast<char>('a' + (state >> 16) % 26);
        if (text.size() % 72 == 71)
            text += '\n';
    }
    return text + "\n";
}

// The output's disk is full: PGP cannot write, and the operations say so.
// ENCRYPT_FILE fails and leaves no output; DECRYPT_FILE reports the failed
// decryption and gives 0, as not even the copy of the mail fits.
TEST_F(Forgery, AFullOutputDiskIsAFailure)
{
    pgpkw::test::SmallDisk disk(64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small tmpfs can be mounted here (it needs root)";
    std::string in = WriteWork("plain.txt", Noise(20000));
    ASSERT_EQ(Kwhost({"encrypt", in, Work("encrypted.asc"), "--to", "alice@example.org"}).exitCode, 0);
    ASSERT_TRUE(disk.LeaveRoom(4096));

    ProcessResult encrypt = Kwhost({"encrypt", in, disk.Path() + "/encrypted.asc", "--to", "alice@example.org"});
    EXPECT_EQ(encrypt.exitCode, 1) << encrypt.err;
    EXPECT_TRUE(Contains(encrypt.err, "Encryption failed!")) << encrypt.err;
    EXPECT_FALSE(FileExists(disk.Path() + "/encrypted.asc"));

    ProcessResult decrypt = KwhostWithPassphrase({"decrypt", Work("encrypted.asc"), disk.Path() + "/read.txt"});
    EXPECT_EQ(decrypt.exitCode, 1) << decrypt.err;
    EXPECT_TRUE(Contains(decrypt.err, "Decryption failed!")) << decrypt.err;
    EXPECT_TRUE(Contains(decrypt.err, "No space left on device")) << decrypt.err;
}

// A message that cannot be read has no verdict to give: kwhost verify fails.
TEST_F(Forgery, VerifyOfAMissingMessageFails)
{
    ProcessResult run = Kwhost({"verify", Work("missing.asc")});
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "No such file or directory")) << run.err;
}

}  // namespace
}  // namespace e2e
