// The mail that the mail-client tests read, made with gpg itself: a Maildir
// with one mail for each kind that a user meets (inline PGP and PGP/MIME;
// encrypted, signed by a correspondent, forged on the way, signed by an
// unknown key; a key block in the text and one attached), all to Alice, the
// user of the end-to-end key ring. Her ring gets the correspondents' keys.
#pragma once

#include <string>
#include <vector>

namespace mail {

// Correspondents whose keys are on Alice's ring, for encryption too.
inline constexpr char kDave[] = "Dave Test <dave@example.org>";
inline constexpr char kErin[] = "Erin Test <erin@example.org>";
// Carol's key is in the key block mails, not on the ring.
inline constexpr char kCarolAddress[] = "carol@example.org";

enum class Kind {
    InlineEncrypted,
    InlineSignedGood,
    InlineSignedBad,
    InlineSignedUnknown,
    InlineSignedEncrypted,
    MimeEncrypted,
    MimeSignedGood,
    MimeSignedBad,
    MimeSignedUnknown,
    MimeSignedEncryptedGood,
    MimeSignedEncryptedUnknown,
    KeyInText,
    KeyAttached,
};

struct Mail {
    Kind kind;
    std::string subject;
    std::string text;  // the words that the mail's text holds
};

// Writes the Maildir into `folder` (cur/, new/, tmp/), the mails one minute
// apart in the order of `Mails()`, so that a client that sorts by date
// numbers them from 1 in that order. Adds Dave's and Erin's keys to Alice's
// ring (the shared one of the test program) once.
void MakeMaildir(const std::string& folder);

const std::vector<Mail>& Mails();
const Mail& MailOf(Kind kind);
// Its number in the client's index.
int NumberOf(Kind kind);

// The text with CR LF line ends, the form that a PGP/MIME signature covers.
std::string WithCrLf(const std::string& text);

// A key's fingerprint on Alice's ring, and the key IDs of its encryption
// subkeys.
std::string Fingerprint(const std::string& userId);
std::vector<std::string> EncryptionKeyIds(const std::string& userId);

}  // namespace mail
