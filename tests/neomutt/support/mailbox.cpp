// The Maildir of the mail-client tests and the correspondents' keys.
#include "mailbox.h"

#include "e2e/support/keyring.h"
#include "support/files.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace mail {

namespace {

// Signs mail and then leaves the ring: a signer that Alice does not know.
constexpr char kOscar[] = "Oscar Test <oscar@example.org>";
constexpr char kCarol[] = "Carol Test <carol@example.org>";
// Shared by all the multipart bodies. That works because none of them nests another multipart, and
// no line of their content may begin with "--" and this word.
constexpr char kBoundary[] = "pgpkw-boundary";

const e2e::KeyRing& Ring()
{
    return e2e::SharedKeyRing();
}

std::string Gpg(const std::vector<std::string>& arguments, const std::string& input = {})
{
    return Ring().Gpg(arguments, input);
}

// A key without a pass phrase that signs, with a subkey that encrypts.
void GenerateCorrespondent(const std::string& userId)
{
    // gpg reads the pass phrase from standard input. Both calls below send a single newline, an
    // empty first line, so the keys sign later without asking.
    std::vector<std::string> loopback = {"--pinentry-mode", "loopback", "--passphrase-fd", "0"};
    std::vector<std::string> generate = loopback;
    // An ed25519 key can sign but not encrypt, so the primary key alone could not receive mail.
    generate.insert(generate.end(), {"--quick-gen-key", userId, "ed25519", "sign,cert", "never"});
    Gpg(generate, "\n");
    std::vector<std::string> addSubkey = loopback;
    // --quick-add-key takes a fingerprint, not a user ID, so the primary key must already be on
    // the ring when Fingerprint looks it up.
    addSubkey.insert(addSubkey.end(), {"--quick-add-key", Fingerprint(userId), "cv25519", "encr", "never"});
    Gpg(addSubkey, "\n");
}

std::string ClearSigned(const std::string& signer, const std::string& text)
{
    return Gpg({"--local-user", signer, "--clearsign"}, text);
}

// Alice is the one recipient named, whoever the mail is from, since she is the one who opens it in
// the client.
std::string Encrypted(const std::string& text)
{
    return Gpg({"--recipient", e2e::kAlice, "--armor", "--encrypt"}, text);
}

std::string SignedEncrypted(const std::string& signer, const std::string& text)
{
    return Gpg({"--local-user", signer, "--recipient", e2e::kAlice, "--armor", "--sign", "--encrypt"}, text);
}

// Changes the first occurrence and throws when there is none. Without the throw, a reworded mail
// could pass through unchanged and a "forged" mail would carry a good signature.
std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    std::size_t at = text.find(what);
    if (at == std::string::npos)
        throw std::logic_error("no \"" + what + "\" to replace");
    return text.replace(at, what.size(), with);
}

// A mail's body and the header lines that say what it is.
struct Body {
    // The value alone, without the header's name or a newline; MakeMaildir adds both. For
    // multipart bodies it carries the boundary that `text` uses.
    std::string contentType;
    std::string text;
};

Body Plain(const std::string& text)
{
    return {"text/plain; charset=us-ascii", text};
}

// The text part of a PGP/MIME mail, as it stands in the mail.
std::string TextPart(const std::string& text)
{
    return "Content-Type: text/plain; charset=us-ascii\n\n" + text;
}

// multipart/signed: the signature is over the part's canonical form, CR LF
// line ends, as the client checks it.
Body MimeSigned(const std::string& signer, const std::string& text, const std::string& forgedText = {})
{
    // The text ends in its own newline, which is signed. The further "\n" put before the next
    // boundary belongs to the delimiter and is not.
    std::string part = TextPart(text);
    std::string signature = Gpg({"--local-user", signer, "--armor", "--detach-sign"}, WithCrLf(part));
    // With a forged text the signature still covers `text`, but the mail shows the other one, so
    // it fails to verify.
    std::string shown = forgedText.empty() ? part : TextPart(forgedText);
    return {std::string("multipart/signed; micalg=pgp-sha512; protocol=\"application/pgp-signature\"; "
                        "boundary=\"") +
                kBoundary + "\"",
            "This is an OpenPGP/MIME signed message.\n--" + std::string(kBoundary) + "\n" + shown + "\n--" + kBoundary +
                "\nContent-Type: application/pgp-signature; name=\"signature.asc\"\n\n" + signature + "\n--" +
                kBoundary + "--\n"};
}

// `armour` must hold an encrypted MIME part with its own headers, not bare text, because the
// client parses what it decrypts as a part. The callers in Make therefore encrypt TextPart(text).
// The first part is the fixed control part that PGP/MIME asks for.
Body MimeEncrypted(const std::string& armour)
{
    return {std::string("multipart/encrypted; protocol=\"application/pgp-encrypted\"; boundary=\"") + kBoundary + "\"",
            "This is an OpenPGP/MIME encrypted message.\n--" + std::string(kBoundary) +
                "\nContent-Type: application/pgp-encrypted\n\nVersion: 1\n\n--" + kBoundary +
                "\nContent-Type: application/octet-stream; name=\"encrypted.asc\"\n\n" + armour + "\n--" + kBoundary +
                "--\n"};
}

Body KeyAttachedBody(const std::string& text, const std::string& keyBlock)
{
    return {std::string("multipart/mixed; boundary=\"") + kBoundary + "\"",
            "--" + std::string(kBoundary) + "\n" + TextPart(text) + "\n--" + kBoundary +
                "\nContent-Type: application/pgp-keys; name=\"carol.asc\"\n"
                "Content-Disposition: attachment; filename=\"carol.asc\"\n\n" +
                keyBlock + "\n--" + kBoundary + "--\n"};
}

std::string Line(const std::string& text)
{
    return text + "\n";
}

// The mail of each kind, made once.
struct Made {
    std::string from;
    Body body;
};

// Needs the keys of Dave and Oscar on the ring, so it runs from MadeMails between their making and
// the removal of Oscar's.
Made Make(const Mail& mail)
{
    const std::string text = Line(mail.text);
    switch (mail.kind) {
    case Kind::InlineEncrypted:
        return {kDave, Plain(Encrypted(text))};
    case Kind::InlineSignedGood:
        return {kDave, Plain(ClearSigned(kDave, text))};
    case Kind::InlineSignedBad:
        // "An inline forged word from Dave." is signed as "An inline signed word from Dave." and
        // then changed back. The search minds case, so the "SIGNED" in the BEGIN line is passed
        // over and the word in the text is what changes.
        return {kDave, Plain(Replace(ClearSigned(kDave, Replace(text, "forged", "signed")), "signed", "forged"))};
    case Kind::InlineSignedUnknown:
        return {kOscar, Plain(ClearSigned(kOscar, text))};
    case Kind::InlineSignedEncrypted:
        return {kDave, Plain(SignedEncrypted(kDave, text))};
    case Kind::MimeEncrypted:
        return {kDave, MimeEncrypted(Encrypted(TextPart(text)))};
    case Kind::MimeSignedGood:
        return {kDave, MimeSigned(kDave, text)};
    case Kind::MimeSignedBad:
        // Signs "A MIME signed word from Dave." and shows "A MIME forged word from Dave.", the
        // text that the mail list holds and the tests look for.
        return {kDave, MimeSigned(kDave, Replace(text, "forged", "signed"), text)};
    case Kind::MimeSignedUnknown:
        return {kOscar, MimeSigned(kOscar, text)};
    case Kind::MimeSignedEncryptedGood:
        return {kDave, MimeEncrypted(SignedEncrypted(kDave, TextPart(text)))};
    case Kind::MimeSignedEncryptedUnknown:
        return {kOscar, MimeEncrypted(SignedEncrypted(kOscar, TextPart(text)))};
    case Kind::KeyInText:
        return {kCarol, Plain(text + "\n" + Ring().CarolKeyBlock())};
    case Kind::KeyAttached:
        return {kCarol, KeyAttachedBody(text, Ring().CarolKeyBlock())};
    }
    // Reached when `kind` matches no case above, for instance after a new kind was added to the
    // list but not here.
    throw std::logic_error("no such kind of mail");
}

// 7 gives "07" and 12 gives "12". From 100 on the result would be longer, and names would no
// longer sort by number.
std::string TwoDigits(std::size_t number)
{
    return (number < 10 ? "0" : "") + std::to_string(number);
}

// Empty fields between colons are kept, so that gpg's field positions hold: "sub::x" gives "sub",
// "" and "x". An empty field at the very end is dropped, which is why callers check the size
// before they index.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, ':');)
        fields.push_back(field);
    return fields;
}

// The lines of gpg's key listing, split into their fields.
std::vector<std::vector<std::string>> KeyListing(const std::string& userId)
{
    std::vector<std::vector<std::string>> records;
    std::istringstream listing(Gpg({"--with-colons", "--list-keys", userId}));
    for (std::string line; std::getline(listing, line);)
        records.push_back(Fields(line));
    return records;
}

// Every mail, made once per test program: Dave's and Erin's keys stay on
// the ring, Oscar's goes once he has signed.
const std::vector<Made>& MadeMails()
{
    // The order matters: the signers' keys first, then every mail, then Oscar's removal. Were his
    // key to stay, his mails would show a good signature and not an unknown signer. The static
    // makes later calls reuse the same mails and keys.
    static const std::vector<Made> made = [] {
        GenerateCorrespondent(kDave);
        GenerateCorrespondent(kErin);
        Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--quick-gen-key", kOscar, "ed25519", "sign",
             "never"},
            "\n");
        std::vector<Made> mails;
        for (const Mail& mail : Mails())
            mails.push_back(Make(mail));
        Ring().DeleteKey(kOscar);
        return mails;
    }();
    return made;
}

}  // namespace

std::string WithCrLf(const std::string& text)
{
    // Expects LF line ends: "a\n" becomes "a\r\n", but text that already has CR LF would get a
    // second CR.
    std::string canonical;
    for (char c : text)
        canonical += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return canonical;
}

const std::vector<Mail>& Mails()
{
    // The order sets each mail's number, its file name and its date. MadeMails follows the same
    // order. The two forged texts must contain the word "forged", which Make swaps for "signed".
    static const std::vector<Mail> mails = {
        {Kind::InlineEncrypted, "inline encrypted", "An inline secret from Dave."},
        {Kind::InlineSignedGood, "inline signed", "An inline signed word from Dave."},
        {Kind::InlineSignedBad, "inline forged", "An inline forged word from Dave."},
        {Kind::InlineSignedUnknown, "inline unknown", "An inline word from Oscar."},
        {Kind::InlineSignedEncrypted, "inline signed secret", "An inline signed secret from Dave."},
        {Kind::MimeEncrypted, "mime encrypted", "A MIME secret from Dave."},
        {Kind::MimeSignedGood, "mime signed", "A MIME signed word from Dave."},
        {Kind::MimeSignedBad, "mime forged", "A MIME forged word from Dave."},
        {Kind::MimeSignedUnknown, "mime unknown", "A MIME word from Oscar."},
        {Kind::MimeSignedEncryptedGood, "mime signed secret", "A MIME signed secret from Dave."},
        {Kind::MimeSignedEncryptedUnknown, "mime secret unknown", "A MIME secret from Oscar."},
        {Kind::KeyInText, "key in text", "Here is my key."},
        {Kind::KeyAttached, "key attached", "My key is attached."},
    };
    return mails;
}

const Mail& MailOf(Kind kind)
{
    // Numbers start at 1 and indexes at 0. A kind that is not in the list throws in NumberOf
    // before anything is indexed.
    return Mails()[static_cast<std::size_t>(NumberOf(kind) - 1)];
}

// Kind::KeyInText stands at index 11, so its number is 12, and its file in the Maildir begins with
// "12" too.
int NumberOf(Kind kind)
{
    for (std::size_t index = 0; index < Mails().size(); ++index)
        if (Mails()[index].kind == kind)
            return static_cast<int>(index) + 1;
    throw std::logic_error("no mail of this kind");
}

void MakeMaildir(const std::string& folder)
{
    // Parallel to Mails(): the same index gives the sender and body here and the subject there.
    // The first call also generates the correspondents' keys.
    const std::vector<Made>& made = MadeMails();
    for (const char* part : {"cur", "new", "tmp"})
        std::filesystem::create_directories(folder + "/" + part);
    for (std::size_t index = 0; index < Mails().size(); ++index) {
        // Each mail is dated a minute after the one before, so sorting by date gives the same
        // order as NumberOf.
        std::string minute = TwoDigits(index);
        std::string headers =
            "From: " + made[index].from + "\nTo: " + e2e::kAlice + "\nSubject: " + Mails()[index].subject +
            "\nDate: Thu, 24 Dec 2026 00:" + minute + ":00 +0000\nMessage-ID: <mail-" + minute +
            "@example.org>\nMIME-Version: 1.0\nContent-Type: " + made[index].body.contentType + "\n\n";
        // Seen mail (flag S), so that no client asks about new mail.
        pgpkw::test::WriteFile(folder + "/cur/" + TwoDigits(index + 1) + ".pgpkw:2,S", headers + made[index].body.text);
    }
}

std::string Fingerprint(const std::string& userId)
{
    // gpg lists the primary key's "fpr" record before those of the subkeys, so the first one found
    // is the primary's. The fingerprint is the tenth field, index 9.
    for (const std::vector<std::string>& record : KeyListing(userId))
        if (record.size() > 9 && record[0] == "fpr")
            return record[9];
    throw std::runtime_error("no key for " + userId);
}

// Index 4 is the long key ID, in the same 16-digit form that gpg prints in a packet listing, so
// the two can be compared. Index 11 holds the capabilities, where "e" means that the subkey
// encrypts. Primary keys ("pub" records) are left out, and a user without such a subkey gives an
// empty list, not an exception.
std::vector<std::string> EncryptionKeyIds(const std::string& userId)
{
    std::vector<std::string> ids;
    for (const std::vector<std::string>& record : KeyListing(userId))
        if (record.size() > 11 && record[0] == "sub" && record[11].find('e') != std::string::npos)
            ids.push_back(record[4]);
    return ids;
}

}  // namespace mail
