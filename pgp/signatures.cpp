// Judging signatures and saying the verdicts.
#include "signatures.h"

#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messages.h"
#include "sendertext.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pgpkw::kwpgp {

namespace {

// The verdict lines begin with the texts that the library looks for; the
// signer's facts follow, and the user ID last (see VerdictLine).
constexpr char kGoodPrefix[] = "Good signature from user ";
constexpr char kBadPrefix[] = "WARNING: Bad signature from user ";
constexpr char kNoKeyLine[] = "WARNING: Can't find the right public key-- can't check signature integrity.";
// A message with too many signatures to judge names no signer: its line
// stands where the user ID would.
constexpr char kTooManyUserId[] = "\"(too many signatures)\".";
// Fingerprints are GnuPG's hex digits: 40 of them, 64 for the newest keys.
constexpr std::size_t kFingerprintRoom = 64;

// A user ID is certified when the ring holds it valid, fully or ultimately.
bool Certified(const SignatureFacts& facts)
{
    return facts.keyFound && facts.userIdValidity >= GPGME_VALIDITY_FULL;
}

// The long key ID (16 hex digits) in GPGME's name of a signing key: a v4
// fingerprint ends with it, a v5 one begins with it.
std::string LongKeyIdOf(std::string_view name)
{
    constexpr std::size_t kLongKeyId = 16;
    constexpr std::size_t kV4Fingerprint = 40;
    if (name.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos)
        return std::string(kLongKeyId, '?');
    if (name.size() == kV4Fingerprint)
        return std::string(name.substr(kV4Fingerprint - kLongKeyId));
    if (name.size() >= kLongKeyId)
        return std::string(name.substr(0, kLongKeyId));
    return std::string(kLongKeyId, '?');
}

std::string VerdictLine(const char* prefix, const SignatureFacts& facts)
{
    SignerFacts signer;
    signer.longKeyId = LongKeyIdOf(facts.longKeyId.empty() ? facts.fingerprint : facts.longKeyId);
    signer.certified = Certified(facts);
    signer.partOfInput = facts.partOfInput && std::string_view(prefix) == kGoodPrefix;
    return kwpgp::VerdictLine(prefix, signer, facts.keyFound ? facts.userId : "(no user ID)");
}

// When it was made (when GnuPG knows) and by which key.
std::vector<std::string> MadeLines(const SignatureFacts& facts)
{
    std::vector<std::string> lines;
    if (facts.made != 0)
        lines.push_back("Signature made " + FormatTime(facts.made));
    lines.push_back("Signing key: 0x" + EscapeSenderText(facts.fingerprint, kFingerprintRoom));
    return lines;
}

Judgement Judged(Verdict verdict, std::string verdictLine, const SignatureFacts& facts,
                 std::vector<std::string> notes = {})
{
    Judgement judgement{verdict, {std::move(verdictLine)}};
    for (std::string& line : MadeLines(facts))
        judgement.lines.push_back(std::move(line));
    for (std::string& line : notes)
        judgement.lines.push_back(std::move(line));
    return judgement;
}

// Of two expiry dates, 0 for never, the one that comes first.
long EarlierExpiry(long first, long second)
{
    if (first == 0 || second == 0)
        return first != 0 ? first : second;
    return std::min(first, second);
}

bool Has(const SignatureFacts& facts, unsigned bit)
{
    return (facts.summary & bit) != 0;
}

Judgement Bad(const SignatureFacts& facts, std::string reason)
{
    return Judged(Verdict::Bad, VerdictLine(kBadPrefix, facts), facts, {std::move(reason)});
}

}  // namespace

Judgement JudgeSignature(const SignatureFacts& facts, std::time_t now)
{
    if (facts.status == GPG_ERR_BAD_SIGNATURE)
        return Bad(facts, "The signature doesn't match the file contents.");
    if (facts.status == GPG_ERR_NO_PUBKEY)
        return Judged(Verdict::NoKey, kNoKeyLine, facts);
    if (facts.status == GPG_ERR_CERT_REVOKED || Has(facts, GPGME_SIGSUM_KEY_REVOKED) || facts.keyRevoked)
        return Bad(facts, "The signer's key has been revoked.");
    if (facts.status == GPG_ERR_SIG_EXPIRED || Has(facts, GPGME_SIGSUM_SIG_EXPIRED))
        return Bad(facts, facts.expires != 0
                              ? "The signature expired on " + FormatTime(static_cast<long>(facts.expires)) + "."
                              : std::string("The signature has expired."));
    if (facts.keyExpires != 0 && facts.made >= facts.keyExpires)
        return Bad(facts, "The signer's key had expired when it signed, on " + FormatTime(facts.keyExpires) + ".");
    if (facts.status != GPG_ERR_NO_ERROR && facts.status != GPG_ERR_KEY_EXPIRED)
        return Bad(facts, std::string("The signature could not be checked: ") + gpgme_strerror(facts.status) + ".");
    if (!facts.keyFound)
        return Bad(facts, "The signer's key could not be read from the key ring.");

    std::vector<std::string> notes;
    bool expiredSince = facts.status == GPG_ERR_KEY_EXPIRED || Has(facts, GPGME_SIGSUM_KEY_EXPIRED) ||
                        (facts.keyExpires != 0 && facts.keyExpires <= now);
    if (expiredSince) {
        notes.push_back(facts.keyExpires != 0
                            ? "Note: the signer's key has expired since, on " + FormatTime(facts.keyExpires) + "."
                            : "Note: the signer's key has expired since.");
    }
    if (!Certified(facts))
        notes.push_back("Note: the key is not certified with a trusted signature.");
    return Judged(facts.partOfInput ? Verdict::GoodOfPart : Verdict::Good, VerdictLine(kGoodPrefix, facts), facts,
                  std::move(notes));
}

Judgement JudgeTooManySignatures(std::size_t count)
{
    return {Verdict::Bad,
            {kBadPrefix + std::string(kTooManyUserId), "The signatures could not be checked: the message holds " +
                                                           std::to_string(count) + ", more than " +
                                                           std::to_string(kMostSignatures) + "."}};
}

namespace {

// Whether GPGME's name of a signing key, a fingerprint or a key ID, names
// this subkey.
bool Names(const std::string& name, gpgme_subkey_t subkey)
{
    return (subkey->fpr != nullptr && name == subkey->fpr) || (subkey->keyid != nullptr && name == subkey->keyid);
}

bool Holds(gpgme_key_t key, const std::string& name)
{
    for (gpgme_subkey_t subkey = key->subkeys; subkey != nullptr; subkey = subkey->next)
        if (Names(name, subkey))
            return true;
    return false;
}

const char* PrimaryFingerprint(gpgme_key_t key)
{
    return key->subkeys != nullptr && key->subkeys->fpr != nullptr ? key->subkeys->fpr : "";
}

}  // namespace

AdvanceListing::AdvanceListing(std::vector<std::string> keyIds) : m_keyIds(std::move(keyIds))
{
    if (m_keyIds.empty())
        return;
    std::string ignored;
    m_context = MakeContext(nullptr, ignored);
    if (m_context && StartListing(m_context.get(), m_keyIds, m_started) != 0)
        m_started = false;
}

bool AdvanceListing::Covers(const std::vector<std::string>& names) const
{
    if (!m_started)
        return false;
    for (const std::string& name : names) {
        // A key ID, a v4 fingerprint or a v5 one, in hex digits.
        bool readable = (name.size() == 16 || name.size() == 40 || name.size() == 64) &&
                        name.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
        if (!readable)
            return false;
        std::string keyId = LongKeyIdOf(name);
        std::transform(keyId.begin(), keyId.end(), keyId.begin(),
                       [](unsigned char digit) { return std::toupper(digit); });
        if (std::find(m_keyIds.begin(), m_keyIds.end(), keyId) == m_keyIds.end())
            return false;
    }
    return true;
}

bool AdvanceListing::Collect(std::vector<Key>& keys)
{
    if (!m_started)
        return false;
    m_started = false;
    if (CollectListing(m_context.get(), keys) == 0)
        return true;
    keys.clear();
    return false;
}

SignerKeys::SignerKeys(gpgme_ctx_t keys, const std::vector<std::string>& names, AdvanceListing* ahead)
{
    if (names.empty() || (ahead != nullptr && ahead->Covers(names) && ahead->Collect(m_keys)))
        return;
    if (ListKeys(keys, names, m_keys) != 0)
        m_keys.clear();
}

gpgme_key_t SignerKeys::For(const std::string& name) const
{
    gpgme_key_t found = nullptr;
    for (const Key& key : m_keys) {
        if (!Holds(key.get(), name))
            continue;
        if (found != nullptr && std::strcmp(PrimaryFingerprint(found), PrimaryFingerprint(key.get())) != 0)
            return nullptr;
        if (found == nullptr)
            found = key.get();
    }
    return found;
}

SignatureFacts GatherFacts(gpgme_signature_t signature, const SignerKeys& signers)
{
    SignatureFacts facts;
    facts.status = gpg_err_code(signature->status);
    facts.summary = signature->summary;
    facts.made = static_cast<long>(signature->timestamp);
    facts.expires = signature->exp_timestamp;
    facts.fingerprint = signature->fpr != nullptr ? signature->fpr : "";

    // GnuPG did not find the key on the ring: the verdict needs nothing from
    // it, and it was not listed.
    if (facts.status == GPG_ERR_NO_PUBKEY || facts.fingerprint.empty())
        return facts;
    gpgme_key_t key = signers.For(facts.fingerprint);
    if (key == nullptr)
        return facts;
    facts.keyFound = true;
    facts.keyRevoked = key->revoked != 0;
    if (key->subkeys != nullptr && key->subkeys->keyid != nullptr)
        facts.longKeyId = key->subkeys->keyid;
    // The signing (sub)key: the one whose fingerprint or key ID GPGME named.
    // A subkey is no longer valid than its primary key, whatever its own
    // expiry says.
    const long primaryExpires = key->subkeys != nullptr ? key->subkeys->expires : 0;
    for (gpgme_subkey_t subkey = key->subkeys; subkey != nullptr; subkey = subkey->next) {
        if (Names(facts.fingerprint, subkey)) {
            facts.keyRevoked = facts.keyRevoked || subkey->revoked != 0;
            facts.keyExpires = EarlierExpiry(primaryExpires, subkey->expires);
        }
    }
    // As PGP 2 named the signer: the first user ID, passing over revoked and
    // invalid ones while there is another.
    for (gpgme_user_id_t userId = key->uids; userId != nullptr; userId = userId->next) {
        if (userId->uid == nullptr)
            continue;
        if (facts.userId.empty() || (!userId->revoked && !userId->invalid)) {
            facts.userId = userId->uid;
            facts.userIdValidity = userId->validity;
            if (!userId->revoked && !userId->invalid)
                break;
        }
    }
    return facts;
}

namespace {

// The signatures whose keys are on the ring, as GnuPG found them.
std::vector<std::string> SigningKeyNames(const std::vector<gpgme_signature_t>& signatures)
{
    std::vector<std::string> names;
    for (gpgme_signature_t signature : signatures)
        if (gpg_err_code(signature->status) != GPG_ERR_NO_PUBKEY && signature->fpr != nullptr &&
            *signature->fpr != '\0')
            names.emplace_back(signature->fpr);
    return names;
}

void SayLines(const Judgement& judgement)
{
    for (const std::string& line : judgement.lines)
        Say(line);
}

}  // namespace

std::optional<Verdict> ReportSignatures(gpgme_verify_result_t result, gpgme_ctx_t keys, std::size_t unsignedBytes,
                                        AdvanceListing* ahead)
{
    std::vector<gpgme_signature_t> signatures;
    for (gpgme_signature_t signature = result != nullptr ? result->signatures : nullptr; signature != nullptr;
         signature = signature->next)
        signatures.push_back(signature);
    if (signatures.empty())
        return std::nullopt;
    if (signatures.size() > kMostSignatures) {
        Judgement judgement = JudgeTooManySignatures(signatures.size());
        SayLines(judgement);
        return judgement.verdict;
    }
    SignerKeys signers(keys, SigningKeyNames(signatures), ahead);
    std::optional<Verdict> worst;
    std::time_t now = std::time(nullptr);
    for (gpgme_signature_t signature : signatures) {
        SignatureFacts facts = GatherFacts(signature, signers);
        facts.partOfInput = unsignedBytes != 0;
        Judgement judgement = JudgeSignature(facts, now);
        SayLines(judgement);
        if (!worst || judgement.verdict > *worst)
            worst = judgement.verdict;
    }
    if (worst && unsignedBytes != 0)
        Say("WARNING: " + std::to_string(unsignedBytes) + " bytes of the input are outside the PGP block, unsigned.");
    return worst;
}

int ExitStatusFor(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Good:
        return kExitSuccess;
    case Verdict::GoodOfPart:
        return kExitGoodOfPart;
    case Verdict::NoKey:
        return kExitFailure;
    case Verdict::Bad:
        break;
    }
    return kExitBadSignature;
}

}  // namespace pgpkw::kwpgp
