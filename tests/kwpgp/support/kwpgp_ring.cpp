// The key ring of kwpgp's tests and running kwpgp.
#include "kwpgp_ring.h"
#include "support/files.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace kwpgp_test {

namespace {

// Bob's key is made on the second ring and not imported into the main one, so his signatures there
// meet a missing key.
constexpr char kBob[] = "Bob Test <bob@example.org>";
constexpr char kGreg[] = "Greg Test <greg@example.org>";
// Keys are not looked up elsewhere when one is missing, and Alice's key signs where no signer is
// named.
constexpr char kGpgConf[] = "no-auto-key-locate\ndefault-key alice@example.org\n";
// Alice's key comes to this ring by import, without any trust set; trusting every key lets gpg
// encrypt to it without asking.
constexpr char kElsewhereConf[] = "no-auto-key-locate\ntrust-model always\n";
constexpr long kDay = 86400;

// The beginnings by which VerdictLines knows a verdict. They have to agree with the texts that
// LineOf builds, or a verdict would go unseen.
const char* const kVerdictTexts[] = {"Good signature from", "WARNING: Bad signature",
                                     "WARNING: Can't find the right public key"};

// gpg's clock, frozen at `secondsAgo` before now.
std::vector<std::string> At(std::time_t now, long secondsAgo)
{
    return {"--faked-system-time", std::to_string(now - secondsAgo) + "!"};
}

// The first list is taken by value and extended, so the caller's own list stays as it was. Options
// from At go first, ahead of gpg's command and its arguments.
std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Makes one clear-signed kText with a signature for each signer. A key without a pass phrase still
// gets an empty first line on standard input; without it gpg would take the first line of the text
// for the pass phrase.
std::string ClearSign(const e2e::GnupgHome& home, const std::vector<std::string>& signers,
                      const std::vector<std::string>& options = {}, const std::string& passphrase = "")
{
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--pinentry-mode", "loopback", "--passphrase-fd", "0"});
    for (const std::string& signer : signers)
        arguments.insert(arguments.end(), {"--local-user", signer});
    arguments.push_back("--clearsign");
    // The pass phrase is the first line of standard input, the text follows.
    return home.Gpg(arguments, passphrase + "\n" + kText);
}

// Signs the same text as ClearSign but returns the signature alone. With textMode the signature is
// over the text with its line endings made uniform; without it, over the bytes as they are.
std::string DetachSign(const e2e::GnupgHome& home, const std::string& signer,
                       const std::vector<std::string>& options = {}, const std::string& passphrase = "",
                       bool textMode = true)
{
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(),
                     {"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--local-user", signer, "--armor"});
    if (textMode)
        arguments.push_back("--textmode");
    arguments.push_back("--detach-sign");
    return home.Gpg(arguments, passphrase + "\n" + kText);
}

// A signing subkey that never expires, for a key without a pass phrase.
void AddSigningSubkey(const e2e::GnupgHome& home, const std::string& userId, const std::vector<std::string>& options)
{
    // The empty --passphrase answers for a key that has none, so gpg does not ask. The options
    // come first because they may set the clock, which decides when the subkey was made.
    home.Gpg(Join(options, {"--pinentry-mode", "loopback", "--passphrase", "", "--quick-add-key",
                            home.Fingerprint(userId), "ed25519", "sign", "never"}));
}

// The revocation certificate that gpg made with the key, imported.
void Revoke(const e2e::GnupgHome& home, const std::string& userId)
{
    // gpg writes this certificate by itself when it makes a key, under the key's fingerprint.
    std::string path = home.Home() + "/openpgp-revocs.d/" + home.Fingerprint(userId) + ".rev";
    std::string certificate = ReadFile(path);
    // gpg puts a colon in front of the armour line, so that the file is not
    // imported by mistake.
    std::size_t at = certificate.find(":-----BEGIN PGP PUBLIC KEY BLOCK-----");
    // Stops here, as otherwise the key would stay valid and the tests for a revoked key would fail
    // far from the cause.
    if (at == std::string::npos)
        throw std::runtime_error("no revocation certificate in " + path);
    certificate.erase(at, 1);
    home.Gpg({"--import"}, certificate);
}

}  // namespace

// The order matters: the second step exports Alice's key from the main ring, which the first step
// puts there.
KwpgpRing::KwpgpRing() : m_home("kwpgp-ring", kGpgConf), m_elsewhere("kwpgp-elsewhere", kElsewhereConf)
{
    MakeKeys();
    MakeMessagesFromElsewhere();
}

// Makes the main ring's keys and what they signed. Each key signs before it is revoked or its
// expiry is moved into the past, since gpg refuses to sign with a key that is no longer valid. All
// ages count from one reading of the clock, so they keep their distances however long the key
// making takes.
void KwpgpRing::MakeKeys()
{
    const std::time_t now = std::time(nullptr);
    Messages& mail = m_messages;

    m_home.GenerateKey(kAlice, kAlicePassphrase, "sign,cert");
    // The primary key only signs and certifies. Without this encryption subkey nothing below could
    // be encrypted to Alice.
    m_home.Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--quick-add-key", m_home.Fingerprint(kAlice),
                "cv25519", "encr", "never"},
               std::string(kAlicePassphrase) + "\n");
    mail.aliceSigned = ClearSign(m_home, {kAlice}, {}, kAlicePassphrase);
    mail.detached.alice = DetachSign(m_home, kAlice, {}, kAlicePassphrase);
    mail.detached.aliceBinary = DetachSign(m_home, kAlice, {}, kAlicePassphrase, false);
    mail.aliceTampered = mail.aliceSigned;
    // Both words have four letters, so only the text changes while the signature stays as it was.
    // If the text lost its "noon", replace would throw instead of leaving the message intact.
    mail.aliceTampered.replace(mail.aliceTampered.find("noon"), 4, "nine");
    mail.encryptedToAlice = m_home.Gpg({"--armor", "--recipient", kAlice, "--encrypt"}, kText);
    mail.signedAndEncryptedByAlice = m_home.Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--local-user",
                                                 kAlice, "--recipient", kAlice, "--armor", "--sign", "--encrypt"},
                                                std::string(kAlicePassphrase) + "\n" + kText);
    // A byte in the middle of the encrypted data: GnuPG finds out only at
    // the end of the packet.
    std::string binary = m_home.Gpg({"--recipient", kAlice, "--encrypt"}, std::string(4000, 'a') + kText);
    // Flips one bit and leaves the length alone, so the packet lengths still fit. In 300 bytes it
    // would be the byte at offset 190.
    binary[binary.size() / 2 + 40] ^= 0x01;
    mail.tamperedEncryptedToAlice = Armour(binary);
    mail.encryptedWithoutMdc =
        m_home.Gpg({"--rfc2440", "--cipher-algo", "AES", "--armor", "--recipient", kAlice, "--encrypt"}, kText);
    // GnuPG encrypts what it is given as it stands, without a literal packet
    // around it: a detached signature, or nothing at all.
    std::string signature =
        m_home.Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--local-user", kAlice, "--detach-sign"},
                   std::string(kAlicePassphrase) + "\n" + kText);
    // Without compression the signature is the very first thing inside the encryption, not wrapped
    // in another packet.
    mail.encryptedSignatureOnly =
        Armour(m_home.Gpg({"--no-literal", "--compress-algo", "none", "--recipient", kAlice, "--encrypt"}, signature));
    mail.encryptedNothing =
        Armour(m_home.Gpg({"--no-literal", "--compress-algo", "none", "--recipient", kAlice, "--encrypt"}, {}));
    // Unlike encryptedNothing, this one does hold a literal packet, whose text is empty.
    mail.encryptedEmptyText = m_home.Gpg({"--armor", "--recipient", kAlice, "--encrypt"}, {});

    m_home.GenerateKey(kMallory, "", "sign");
    mail.mallorySigned = ClearSign(m_home, {kMallory});
    mail.detached.mallory = DetachSign(m_home, kMallory);

    m_home.GenerateKey(kDave, "", "sign", "never", At(now, 10 * kDay));
    // Signed three days ago and valid for one, so the signature itself expired two days ago while
    // the key is still good. The key is made ten days back so that it is older than its signature.
    mail.daveSigned = ClearSign(m_home, {kDave}, Join(At(now, 3 * kDay), {"--default-sig-expire", "1d"}));
    mail.detached.dave = DetachSign(m_home, kDave, Join(At(now, 3 * kDay), {"--default-sig-expire", "1d"}));
    mail.aliceAndDaveSigned = ClearSign(m_home, {kAlice, kDave}, {}, kAlicePassphrase);
    mail.aliceAndMallorySigned = ClearSign(m_home, {kAlice, kMallory}, {}, kAlicePassphrase);
    // Only after the last message that Mallory signs, the one shared with Alice included.
    Revoke(m_home, kMallory);

    // Ed's key expires five days after it was made, and he signed on the
    // second day.
    m_home.GenerateKey(kEd, "", "sign", "5d", At(now, 10 * kDay));
    // The clock is set back to a time when the key was valid, from ten to five days ago; today gpg
    // would not sign with it.
    mail.edSigned = ClearSign(m_home, {kEd}, At(now, 8 * kDay));

    // Fay signed three days ago with a key that, as she set it afterwards,
    // expired five days ago.
    m_home.GenerateKey(kFay, "", "sign", "never", At(now, 10 * kDay));
    mail.faySigned = ClearSign(m_home, {kFay}, At(now, 3 * kDay));
    mail.detached.fay = DetachSign(m_home, kFay, At(now, 3 * kDay));
    // The period counts from the faked clock: nine days ago plus four is five days ago. This
    // self-signature is a day newer than the key's first one, so its expiry is the one that
    // counts.
    m_home.Gpg(Join(At(now, 9 * kDay), {"--quick-set-expire", m_home.Fingerprint(kFay), "4d"}));

    m_home.GenerateKey(kRita, "", "cert");
    // The primary key can only certify, so gpg has to sign with this subkey, and revoking it
    // leaves the primary key valid.
    AddSigningSubkey(m_home, kRita, {});
    mail.ritaSigned = ClearSign(m_home, {kRita});
    // gpg's key editor, answered line by line: the first subkey, revoked for
    // no stated reason.
    m_home.Gpg({"--command-fd", "0", "--edit-key", m_home.Fingerprint(kRita)}, "key 1\nrevkey\ny\n0\n\ny\nsave\n");

    // Pia's primary key only certifies; her signing subkey never expires.
    // She signed three days ago, and her primary key expired five days ago.
    m_home.GenerateKey(kPia, "", "cert", "never", At(now, 10 * kDay));
    // A minute after the primary key was made, so the subkey is not older than the key it belongs
    // to.
    AddSigningSubkey(m_home, kPia, At(now, 10 * kDay - 60));
    mail.piaSigned = ClearSign(m_home, {kPia}, At(now, 3 * kDay));
    // Names no subkey, so only the primary key gets the new expiry: nine days ago plus four, five
    // days ago.
    m_home.Gpg(Join(At(now, 9 * kDay), {"--quick-set-expire", m_home.Fingerprint(kPia), "4d"}));

    m_home.GenerateKey(kNewlineImitator, "", "sign");
    // Chosen by fingerprint, which fits one key only, whatever the user IDs on the ring look like.
    mail.newlineImitatorSigned = ClearSign(m_home, {m_home.Fingerprint(kNewlineImitator)});
    m_home.GenerateKey(kPaddedImitator, "", "sign");
    mail.paddedImitatorSigned = ClearSign(m_home, {m_home.Fingerprint(kPaddedImitator)});
}

// Makes the messages of people whose secret keys are not on the main ring. Whether a public key is
// then imported there decides what the main ring can say: Carol's and the look-alike's are, Bob's
// and Greg's are not.
void KwpgpRing::MakeMessagesFromElsewhere()
{
    Messages& mail = m_messages;
    // Needed for Bob's message below, which is encrypted to Alice.
    m_elsewhere.Gpg({"--import"}, m_home.Gpg({"--armor", "--export", kAlice}));

    m_elsewhere.GenerateKey(kBob, "", "sign");
    mail.bobSigned = ClearSign(m_elsewhere, {kBob});
    mail.detached.bob = DetachSign(m_elsewhere, kBob);
    mail.bobSignedEncryptedToAlice =
        m_elsewhere.Gpg({"--local-user", kBob, "--recipient", kAlice, "--armor", "--sign", "--encrypt"}, kText);

    m_elsewhere.GenerateKey(kCarol, "", "sign");
    mail.carolSigned = ClearSign(m_elsewhere, {kCarol});
    mail.detached.carol = DetachSign(m_elsewhere, kCarol);
    // Only the public key arrives, with no trust, so the main ring can check Carol's signature but
    // has nobody vouching for her key.
    m_home.Gpg({"--import"}, m_elsewhere.Gpg({"--armor", "--export", kCarol}));

    m_elsewhere.GenerateKey(kAliceLookAlike, "", "sign");
    // Alice's own key is on this ring too, so the fingerprint makes sure that the other one signs
    // and is exported.
    std::string lookAlike = m_elsewhere.Fingerprint(kAliceLookAlike);
    mail.lookAlikeSigned = ClearSign(m_elsewhere, {lookAlike});
    m_home.Gpg({"--import"}, m_elsewhere.Gpg({"--armor", "--export", lookAlike}));

    m_elsewhere.GenerateKey(kGreg, "", "sign");
    mail.gregKeyBlock = m_elsewhere.Gpg({"--armor", "--export", kGreg});
}

const KwpgpRing& SharedRing()
{
    // Built at the first call and shared by all tests of the process, since making the keys takes
    // many gpg runs. It is const: a test that changed the ring through gpg would change it for
    // those that follow.
    static const KwpgpRing ring;
    return ring;
}

// Builds the environment from nothing, so that a developer's own settings do not reach kwpgp; only
// the sanitizers' options are passed on. Unless the run names a home, the shared ring is used.
ProcessResult RunKwpgp(const KwpgpRun& run)
{
    ProcessRequest request;
    request.argv = {PGPKW_BIN_DIR "/kwpgp"};
    request.argv.insert(request.argv.end(), run.arguments.begin(), run.arguments.end());
    request.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C",
                           "GNUPGHOME=" + (run.home.empty() ? SharedRing().Home().Home() : run.home)};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            request.environment.push_back(std::string(name) + "=" + value);
    if (run.passphraseVariable)
        request.environment.push_back("PGPPASS=" + *run.passphraseVariable);
    if (run.passphraseDescriptor) {
        request.environment.push_back("PGPPASSFD=3");
        request.fd3 = *run.passphraseDescriptor + "\n";
    }
    // An entry replaces the default of the same name instead of standing beside it. The name keeps
    // its '=', so "PATH=" does not also match a longer name. Each entry needs an '=': without one
    // the name would be empty, and every entry begins with that.
    for (const std::string& entry : run.environment) {
        std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(request.environment, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
        request.environment.push_back(entry);
    }
    request.input = run.input;
    // Declared outside the block below so that the folder lasts until RunProcess has returned.
    std::optional<e2e::GnupgHome> inputFolder;
    if (run.inputFromFile) {
        inputFolder.emplace("kwpgp-input", "");
        request.inputFile = inputFolder->Root() + "/input";
        WriteFile(*request.inputFile, run.input);
    }
    // The program path, now behind the script, becomes $0 and its arguments "$@"; exec then puts
    // kwpgp in the shell's place with descriptor 0 closed. This takes precedence over a shell
    // command of the run's own.
    if (run.closeStandardInput)
        request.argv.insert(request.argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" <&-"});
    else if (!run.shell.empty())
        request.argv.insert(request.argv.begin(), {"/bin/bash", "-c", run.shell});
    return RunProcess(request);
}

SignerLine GoodLine(const std::string& userId, const std::string& shown, const std::string& marks)
{
    // The marks go ahead of the shown text here, the reverse of the parameters. Both are strings,
    // so the compiler would not notice a swap.
    return {SignerLine::Kind::Good, userId, marks, shown};
}

SignerLine BadLine(const std::string& userId, const std::string& shown, const std::string& marks)
{
    return {SignerLine::Kind::Bad, userId, marks, shown};
}

SignerLine NoKeyLine()
{
    return {};
}

SignerLine FixedLine(const std::string& line)
{
    return {SignerLine::Kind::Fixed, "", "", line};
}

std::string LongKeyId(const e2e::GnupgHome& home, const std::string& userId)
{
    std::string fingerprint = home.Fingerprint(userId);
    return fingerprint.substr(fingerprint.size() - 16);
}

// Builds the line that kwpgp should print. The first two kinds return before the ring is asked, so
// they need no user ID.
std::string LineOf(const SignerLine& line, const e2e::GnupgHome& home)
{
    if (line.kind == SignerLine::Kind::NoKey)
        return "WARNING: Can't find the right public key-- can't check signature integrity.";
    if (line.kind == SignerLine::Kind::Fixed)
        return line.shown;
    std::string start =
        line.kind == SignerLine::Kind::Good ? "Good signature from user " : "WARNING: Bad signature from user ";
    // The key ID is looked up because keys are new in each run. Mallory's bad line, marked
    // UNCERTIFIED and with the name cut to "Mallory Test ...", comes to exactly 80 characters, the
    // most that ExpectOrderlyMessages allows.
    return start + LongKeyId(home, line.userId) + " " + line.marks + " \"" + line.shown + "\"";
}

std::string LineOf(const SignerLine& line)
{
    return LineOf(line, SharedRing().Home());
}

std::vector<std::string> LinesOf(const std::vector<SignerLine>& lines)
{
    std::vector<std::string> made;
    for (const SignerLine& line : lines)
        made.push_back(LineOf(line));
    return made;
}

// Empty lines in the middle are kept, but a final line feed adds no empty line: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> VerdictLines(const std::string& messages)
{
    std::vector<std::string> found;
    // Only the start of a line counts, so the same words further along, in a user ID for example,
    // are no verdict.
    for (const std::string& line : Lines(messages))
        for (const char* text : kVerdictTexts)
            if (line.rfind(text, 0) == 0) {
                found.push_back(line);
                break;
            }
    return found;
}

void ExpectOrderlyMessages(const std::string& messages, const std::vector<std::string>& verdictLines)
{
    EXPECT_EQ(VerdictLines(messages), verdictLines) << messages;
    for (const std::string& line : Lines(messages))
        EXPECT_LE(line.size(), 80u) << "a line that does not fit one piece of 82 characters: " << line;
    // Checked apart because Lines gives the same result with or without the last line feed. No
    // messages at all are fine.
    EXPECT_TRUE(messages.empty() || messages.back() == '\n') << messages;
}

}  // namespace kwpgp_test
