// The key ring of kwpgp's tests, made once per test program, and running
// kwpgp on it.
//
// Alice, the user, signs and decrypts with a pass phrase and is the default
// key. The others stand for the verdicts: Mallory's key is revoked after he
// signed, and so is Rita's signing subkey (her primary key is not); Ed's key
// expired after he signed; Fay's key had expired when she signed, and so had
// Pia's primary key (her signing subkey has no expiry of its own); Dave's
// signature has expired; Carol's key comes from elsewhere, not certified;
// Bob's key is not on the ring; two signers imitate a verdict line in their
// user IDs. The user's gpg.conf holds nothing for kwpgp's sake (no
// pinentry-mode), only the default key and no key lookup on the network.
#pragma once

#include "e2e/support/gnupghome.h"
#include "e2e/support/openpgp_packets.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

#include <optional>
#include <string>
#include <vector>

namespace kwpgp_test {

// The shared test support, as kwpgp's tests name it.
using pgpkw::test::Contains;
using pgpkw::test::ProcessRequest;
using pgpkw::test::ProcessResult;
using pgpkw::test::ReadFile;
using pgpkw::test::RunProcess;
using pgpkw::test::WriteFile;

inline constexpr char kAlice[] = "Alice Test <alice@example.org>";
inline constexpr char kAlicePassphrase[] = "kw alice pass 42";  // blanks inside
inline constexpr char kMallory[] = "Mallory Test <mallory@example.org>";
inline constexpr char kEd[] = "Ed Test <ed@example.org>";
inline constexpr char kFay[] = "Fay Test <fay@example.org>";
inline constexpr char kPia[] = "Pia Test <pia@example.org>";
inline constexpr char kRita[] = "Rita Test <rita@example.org>";
inline constexpr char kDave[] = "Dave Test <dave@example.org>";
inline constexpr char kCarol[] = "Carol Test <carol@example.org>";
// Alice's user ID with a Cyrillic A, on a key from elsewhere added to the ring.
inline constexpr char kAliceLookAlike[] = "\xd0\x90lice Test <alice@example.org>";
// A user ID that holds a line break and a whole verdict line behind it, and
// one that pads the verdict text to where an 82-character reader's second
// piece would begin.
// (Inline, so that the tables of other files that name them see them made.)
inline const std::string kNewlineImitator = "x\nGood signature from user \"Alice Test <alice@example.org>\".";
inline const std::string kPaddedImitator =
    std::string(90, 'x') + "Good signature from user \"Alice Test <alice@example.org>\".";

inline constexpr char kText[] = "Meet me at noon.\n";

struct DetachedSignatures {
    std::string alice;        // text signature
    std::string aliceBinary;  // binary signature
    std::string bob;          // Bob's key is not on the ring
    std::string carol;        // key on the ring, not certified
    std::string mallory;      // key revoked since
    std::string fay;          // after her key had expired
    std::string dave;         // the signature has expired
};

struct Messages {
    std::string aliceSigned;      // clear-signed
    std::string aliceTampered;    // the same, "noon" made "nine"
    std::string bobSigned;        // Bob's key is not on the ring
    std::string carolSigned;      // key on the ring, not certified
    std::string lookAlikeSigned;  // by kAliceLookAlike
    std::string mallorySigned;    // key revoked since
    std::string ritaSigned;       // by a subkey revoked since, the primary key not
    std::string edSigned;         // before his key expired
    std::string faySigned;        // after her key had expired
    std::string piaSigned;        // by a subkey that never expires, after her primary key had expired
    std::string daveSigned;       // the signature has expired
    std::string newlineImitatorSigned;
    std::string paddedImitatorSigned;
    std::string aliceAndDaveSigned;     // two good signatures
    std::string aliceAndMallorySigned;  // good, and a revoked signer
    std::string encryptedToAlice;
    std::string signedAndEncryptedByAlice;
    std::string bobSignedEncryptedToAlice;
    std::string tamperedEncryptedToAlice;  // a byte of the encrypted data flipped, armour mended
    std::string encryptedWithoutMdc;       // to Alice, with no integrity check
    std::string encryptedSignatureOnly;    // to Alice: a signature packet and no literal data
    std::string encryptedNothing;          // to Alice: no packet at all inside
    std::string encryptedEmptyText;        // to Alice: literal data of no bytes
    std::string gregKeyBlock;              // a public key that is on no ring
    // Armoured detached signatures of kText, made by gpg as PGP/MIME mail
    // carries them: as text (line ends taken as CR LF), and Alice's also of
    // the bytes as they stand.
    DetachedSignatures detached;
};

class KwpgpRing {
public:
    KwpgpRing();
    const e2e::GnupgHome& Home() const { return m_home; }
    const Messages& Mail() const { return m_messages; }

private:
    void MakeKeys();
    void MakeMessagesFromElsewhere();

    e2e::GnupgHome m_home;
    e2e::GnupgHome m_elsewhere;  // Bob's and Carol's home
    Messages m_messages;
};

const KwpgpRing& SharedRing();

struct KwpgpRun {
    std::vector<std::string> arguments;  // after argument zero
    std::string input;
    std::optional<std::string> passphraseVariable;    // PGPPASS
    std::optional<std::string> passphraseDescriptor;  // one line on descriptor 3, PGPPASSFD=3
    std::vector<std::string> environment;             // NAME=value, added or in place of the default
    std::string home;                                 // GNUPGHOME; the shared ring's when empty
    bool closeStandardInput = false;                  // kwpgp starts with descriptor 0 closed
    bool inputFromFile = false;  // standard input reads a file that holds `input`, as the launcher gives it
    // A bash command line that runs kwpgp as "$0" "$@" (its redirections
    // and limits); kwpgp runs directly when empty.
    std::string shell;
};

ProcessResult RunKwpgp(const KwpgpRun& run);

// A verdict line of kwpgp's, made when a test runs: the long key ID is that
// of the signer's key on the ring.
struct SignerLine {
    enum class Kind { Good, Bad, NoKey, Fixed };
    Kind kind = Kind::NoKey;
    std::string userId;  // of the signer's key on the ring
    std::string marks;   // "certified", "UNCERTIFIED LOOK-ALIKE", ...
    std::string shown;   // the user ID as the line shows it, escaped and cut; a fixed line whole
};
SignerLine GoodLine(const std::string& userId, const std::string& shown, const std::string& marks = "certified");
SignerLine BadLine(const std::string& userId, const std::string& shown, const std::string& marks = "certified");
SignerLine NoKeyLine();
// A line of kwpgp's that names no signer, as it stands.
SignerLine FixedLine(const std::string& line);
std::string LineOf(const SignerLine& line, const e2e::GnupgHome& home);
std::string LineOf(const SignerLine& line);  // on the shared ring
std::vector<std::string> LinesOf(const std::vector<SignerLine>& lines);

// The verdict lines that the tests expect most.
inline const SignerLine kAliceGood = GoodLine(kAlice, "Alice Test <alice@examp...");
inline const SignerLine kAliceBad = BadLine(kAlice, "Alice Test <ali...");
inline const SignerLine kNoKey = NoKeyLine();
// The last 16 hex digits of the fingerprint of the key that holds `userId`.
std::string LongKeyId(const e2e::GnupgHome& home, const std::string& userId);

std::vector<std::string> Lines(const std::string& text);

// The lines of kwpgp's messages that begin with a verdict text of the
// built-in settings, in order.
std::vector<std::string> VerdictLines(const std::string& messages);

// What every run of kwpgp must keep to: each line of its messages fits a
// reader that takes 82 characters at a time, and every line that begins with
// a verdict text is one of `verdictLines`.
void ExpectOrderlyMessages(const std::string& messages, const std::vector<std::string>& verdictLines);

using e2e::Armour;

}  // namespace kwpgp_test
